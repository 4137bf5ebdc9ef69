#include "link/console.h"

#include <QScopeGuard>
#include <algorithm>

#include "base/lingua.h"

namespace kvr {

ConsoleWords ConsoleWords::from(const BasLingua& lingua) {
    return {lingua(u"FINE").toLatin1(), lingua(u"Attivato").toLatin1(),
            lingua(u"CONTINUARE").toLatin1(), lingua(u"s").toLatin1(), lingua(u"n").toLatin1()};
}

int consoleLanguage(const QByteArray& prompt) {
    int language = 0;
    if (prompt.contains("INTRODURRE")) language = 1;
    if (prompt.contains("ENTER")) language = 3;
    if (prompt.contains("INTRODUISEZ")) language = 2;
    return language;
}

namespace {

// The deepest a console goes below its top: a value entry, its settings menu, the main menu.
constexpr int kMenuDepth = 3;
// The pause after each of the ESCs sent to a console that did not answer one.
constexpr int kUnansweredEscMs = 250;

}  // namespace

void discardInput(BytePort& port, Clock& clock, int limitMs) {
    const qint64 start = clock.nowMs();
    while (clock.nowMs() - start < limitMs) {
        if (!port.read().isEmpty()) continue;
        if (!port.waitForData(0)) return;
    }
}

Console::Console(BytePort& port, Clock& clock, ConsoleWords words, ConsoleLimits limits)
    : port_(port), clock_(clock), words_(std::move(words)), limits_(limits) {}

Console::~Console() {
    if (sessionOpen_ && port_.isOpen()) backToTop();
}

void Console::waitForData(qint64 ms) {
    port_.waitForData(int(stop_ ? std::min<qint64>(ms, kStopPollMs) : ms));
}

Status Console::unanswered(const QString& detail) const {
    if (stopRequested()) return Status(Code::Cancelled, QStringLiteral("stopped by the operator"));
    return Status(Code::Timeout, detail);
}

template <typename Done>
bool Console::gather(qint64 startMs, int limitMs, Done done) {
    for (;;) {
        buffer_ += port_.read();
        if (done()) return true;
        if (stopRequested()) return false;
        const qint64 left = startMs + limitMs - clock_.nowMs();
        if (left <= 0) return false;
        waitForData(left);
    }
}

void Console::drain() {
    discardInput(port_, clock_, limits_.stepMs);
    buffer_.clear();
}

bool Console::awaitAny(const QList<QByteArray>& tokens, int limitMs) {
    return gather(clock_.nowMs(), limitMs, [&] {
        for (const QByteArray& t : tokens)
            if (buffer_.contains(t)) return true;
        return false;
    });
}

const QByteArray& Console::stepWait(const QByteArray& text, const QList<QByteArray>& tokens,
                                    int limitMs, bool keepBuffer) {
    if (!keepBuffer) buffer_.clear();
    (void)port_.write(text);
    awaitAny(tokens, limitMs);
    if (text == token::kEsc && answeredByTop()) sessionOpen_ = false;
    return buffer_;
}

Status Console::stepWithRetry(const QByteArray& text, const QList<QByteArray>& tokens,
                              int limitMs) {
    const QString silence =
        QStringLiteral("no answer to %1").arg(QString::fromLatin1(text.toHex()));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (stopRequested()) return unanswered(silence);
        if (!stepWait(text, tokens, limitMs).isEmpty()) return Status::ok();
    }
    return unanswered(silence);
}

Status Console::wakeUp() {
    if (stopRequested()) return unanswered({});
    drain();
    sessionOpen_ = true;
    // A port that fails shows as silence: no prompt comes.
    (void)port_.write(token::kTab);
    if (gather(clock_.nowMs(), limits_.wakeMs, [&] { return has(token::kBackspaces); }))
        return Status::ok();
    return unanswered(QStringLiteral("no password prompt"));
}

Status Console::typeWithEcho(char c, const QByteArray& echo, bool secret) {
    // PC: one character     unit: its echo ("#" for a password character, the character
    // itself in a date or time entry). Without the echo within a second the character is
    // sent again, up to maxResends times.
    const QString silence = QStringLiteral("character not echoed");
    for (int send = 0; send <= limits_.maxResends; ++send) {
        if (stopRequested()) return unanswered(silence);
        drain();
        const QByteArray key(1, c);
        if (Status s = secret ? port_.writeSecret(key) : port_.write(key); !s) return s;
        if (gather(clock_.nowMs(), limits_.echoMs, [&] { return has(echo); })) return Status::ok();
    }
    return unanswered(silence);
}

Status Console::passwordEntry(const QByteArray& password) {
    for (char c : password)
        if (Status s = typeWithEcho(c, token::kHash, /*secret=*/true); !s) return s;
    return Status::ok();
}

Status Console::echoEntry(const QByteArray& text) {
    for (char c : text)
        if (Status s = typeWithEcho(c, QByteArray(1, c)); !s) return s;
    return Status::ok();
}

Status Console::login(const QByteArray& password) {
    // PC: TAB          unit: "...INTRODURRE... ........" + 8 BS
    // PC: password     unit: "#" for each character
    // PC: CR           unit: the main menu ending ">>>", or the end word when refused
    if (Status s = wakeUp(); !s) return s;
    progress();
    if (Status s = passwordEntry(password); !s) return s;
    progress();
    if (Status s = stepWithRetry(token::kCr, {token::kMenu, words_.endWord}); !s) return s;
    if (!has(token::kMenu)) {
        // The unit ends a refused session itself, back at "]".
        sessionOpen_ = false;
        return Status(Code::Refused, QStringLiteral("password refused"));
    }
    drain();
    progress();
    return Status::ok();
}

Status Console::backOut(int menus) {
    for (int level = 0; level < menus; ++level) {
        if (Status s = stepWithRetry(token::kEsc, {token::kMenu}); !s) return s;
        drain();
        progress();
    }
    if (Status s = stepWithRetry(token::kEsc, {token::kTop}); !s) return s;
    (void)send(token::kEsc);
    drain();
    return Status::ok();
}

bool Console::backToTop() {
    // PC: ESC      unit: a menu ending ">>>"   (one level up: ESC again)
    //              unit: "\r\n]"               (the top)
    //              unit: nothing               (the top already, or the unit is not answering)
    sessionOpen_ = false;
    // A stop asked for by the operator does not stop the way back.
    backingOut_ = true;
    const auto cleared = qScopeGuard([this] { backingOut_ = false; });
    bool answered = true;
    for (int round = 0; answered && round <= limits_.maxResends; ++round) {
        drain();
        if (!port_.write(token::kEsc)) return false;
        gather(clock_.nowMs(), limits_.wakeMs,
               [&] { return has(token::kMenu) || has(token::kTop); });
        if (answeredByTop()) return true;
        answered = has(token::kMenu);
    }
    // Silence. A unit that does not speak may still hear, and one ESC per level takes it up
    // from the deepest menu; the unit is listened to meanwhile in case it speaks again.
    for (int n = 0; n < kMenuDepth; ++n) {
        drain();
        if (!port_.write(token::kEsc)) return false;
        gather(clock_.nowMs(), kUnansweredEscMs, [&] { return has(token::kTop); });
        if (answeredByTop()) return true;
    }
    return false;
}

}  // namespace kvr
