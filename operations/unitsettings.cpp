#include "operations/unitsettings.h"

#include "base/routines.h"
#include "link/linesettings.h"

namespace kvr {

namespace {

// The stages below pass as soon as anything at all came back; the tokens only end the wait
// early. A step that stayed silent twice ends the operation.
#define KVR_STEP(expr)                          \
    do {                                        \
        if (Status s_ = (expr); !s_) return s_; \
    } while (false)

// A menu step that the operation follows with a drain: one stage.
Status menuStep(Console& c, const QByteArray& key, const QByteArray& token) {
    KVR_STEP(c.stepWithRetry(key, {token}));
    c.drain();
    c.progress();
    return Status::ok();
}

// Logs in and opens the settings menu (four stages).
//   PC: TAB, password, CR     unit: prompt, "#" each, main menu ">>>"   (3 stages)
//   PC: "1"                   unit: settings menu ">>>"
Status enterSettings(Console& c, const QByteArray& password) {
    KVR_STEP(c.login(password));
    KVR_STEP(menuStep(c, "1", token::kMenu));
    return Status::ok();
}

// One value of the settings menu typed in: the question of menu item `item` ("1" date, "2"
// time), "no, change it", the eight characters each echoed, CR, and ESC back to the menu.
//   PC: "1"             unit: "DATA: 12/05/26 CORRETTA ? (s/n) ] >>"
//   PC: "n"             unit: "DATA (gg/mm/aa) >>"
//   PC: "0","5","/",... unit: each character echoed
//   PC: CR              unit: "DATA MEMORIZZATA - ESC PER CONTINUARE"
//   PC: ESC             unit: settings menu ">>>" (the answer to CR may already hold it)
// Five stages.
Status typeValue(Console& c, const QByteArray& item, const std::function<QByteArray()>& value) {
    KVR_STEP(menuStep(c, item, token::kQuestion));
    KVR_STEP(menuStep(c, c.words().noKey, token::kEntry));
    KVR_STEP(c.echoEntry(value()));
    c.drain();
    c.progress();
    KVR_STEP(c.stepWithRetry(token::kCr, {c.words().continueWord}));
    c.progress();
    c.stepWait(token::kEsc, {token::kMenu}, c.limits().stepMs, /*keepBuffer=*/true);
    c.drain();
    c.progress();
    return Status::ok();
}

}  // namespace

QByteArray dateText(const QDateTime& now) {
    // From the date written month-day-year: "05/03/26" for 5 March 2026.
    return ScambiaGiornoMeseBreve(now.date().toString(QStringLiteral("MM-dd-yyyy"))).toLatin1();
}

QByteArray timeText(const QDateTime& now) {
    return now.time().toString(QStringLiteral("HH:mm:ss")).toLatin1();
}

Status allineaDataOra(Console& c, const QByteArray& password,
                      const std::function<QDateTime()>& now) {
    KVR_STEP(enterSettings(c, password));
    // The date, then the time, each read from the PC's clock right before it is typed.
    KVR_STEP(typeValue(c, "1", [&] { return dateText(now()); }));
    KVR_STEP(typeValue(c, "2", [&] { return timeText(now()); }));
    // PC: ESC, ESC, ESC              unit: main menu ">>>", "\r\n]", nothing
    KVR_STEP(c.backOut(1));
    c.progress();
    // PC: ESC                        (at the top already: nothing)
    (void)c.send(token::kEsc);
    return Status::ok();
}

Status cambiaPasswordUnita(Console& c, const QByteArray& current, const QByteArray& next) {
    KVR_STEP(enterSettings(c, current));
    // PC: "4"                        unit: "MODIFICARE PASSWORD ? (s/n) ] >>:"
    KVR_STEP(menuStep(c, "4", token::kYesNo));
    // PC: yes key ("s","o","y")      unit: "NUOVA PASSWORD ] >> ........"
    KVR_STEP(menuStep(c, c.words().yesKey, token::kEightChars));
    // PC: new password               unit: "#" each
    KVR_STEP(c.passwordEntry(next));
    c.progress();
    // PC: CR                         unit: "CONFERMA ] >> ........"
    KVR_STEP(c.stepWithRetry(token::kCr, {token::kEightChars}));
    c.progress();
    // PC: new password again         unit: "#" each
    KVR_STEP(c.passwordEntry(next));
    c.progress();
    // PC: CR                         unit: settings menu ">>>"
    KVR_STEP(c.stepWithRetry(token::kCr, {token::kMenu}));
    c.progress();
    // PC: ESC, ESC                   unit: ">>>" each (settings, main)
    KVR_STEP(menuStep(c, token::kEsc, token::kMenu));
    KVR_STEP(menuStep(c, token::kEsc, token::kMenu));
    // PC: ESC                        unit: "\r\n]"
    // The password is changed whatever comes back; without the "]" the session counts as still
    // open, and the Console takes the console back to the top when it goes.
    c.stepWait(token::kEsc, {token::kTop}, c.limits().wakeMs);
    return Status::ok();
}

Status cambiaBaudrate(Console& c, const QByteArray& password, int choice) {
    KVR_STEP(enterSettings(c, password));
    // PC: "3"                        unit: "BAUDRATE: 9600 CORRETTO ? (s/n) ] >>"
    KVR_STEP(menuStep(c, "3", token::kQuestion));
    // PC: "n"                        unit: the four rates, "SCELTA ] >>"
    KVR_STEP(menuStep(c, c.words().noKey, token::kQuestion));
    // PC: the choice "1".."4"        unit: "BAUDRATE MEMORIZZATO - ... CONTINUARE"
    KVR_STEP(c.stepWithRetry(QByteArray::number(choice), {c.words().continueWord}));
    c.progress();
    // PC: ESC x 4                    unit: ">>>" each (settings, main), "\r\n]", nothing
    KVR_STEP(c.backOut(2));
    c.progress();
    // PC: ESC                        (at the top already: nothing)
    (void)c.send(token::kEsc);
    return Status::ok();
}

QString settingsOfChoice(int choice) {
    return choice >= 1 && choice <= 4 ? unitSettings()[choice - 1] : QString();
}

int choiceOfSettings(const QString& settings) {
    for (int k = 1; k <= 4; ++k)
        if (unitSettings()[k - 1].left(4) == settings.left(4)) return k;
    return 0;
}

}  // namespace kvr
