// The console of the simulated unit, one handler per level. Each handler carries the
// transcript of its dialogue, in Italian (the other languages use the words of simtexts.cpp
// in the same places). "PC:" is what the PC sends, "unit:" what the unit answers. A key that
// a level does not know is ignored: the unit prints nothing.

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "sim/simunit.h"

namespace kvr::sim {

namespace {

constexpr char kTab = 9;
constexpr char kCr = 13;
constexpr char kEsc = 27;

QByteArray withValue(QByteArray text, const QByteArray& value) {
    return text.replace("%1", value);
}

bool isYes(char c, char yesKey) {
    return QChar(c).toLower() == QChar(yesKey);
}

// dd/mm/yy, a real calendar day of 2000-2099.
std::optional<QDate> parseDate(const QByteArray& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d\\d)/(\\d\\d)/(\\d\\d)$"));
    const auto m = form.match(QString::fromLatin1(text));
    if (!m.hasMatch()) return std::nullopt;
    const QDate date(2000 + m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// hh:mm:ss on the 24-hour clock.
std::optional<QTime> parseTime(const QByteArray& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d\\d):(\\d\\d):(\\d\\d)$"));
    const auto m = form.match(QString::fromLatin1(text));
    if (!m.hasMatch()) return std::nullopt;
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return time.isValid() ? std::optional(time) : std::nullopt;
}

}  // namespace

void SimUnit::key(char c) {
    switch (level_) {
        case Level::Top:
            atTop(c);
            break;
        case Level::Prompt:
            atPrompt(c);
            break;
        case Level::Main:
            atMain(c);
            break;
        case Level::Settings:
        case Level::PasswordSet:
            atSettings(c);
            break;
        case Level::Listings:
        case Level::Listed:
            atListings(c);
            break;
        case Level::DateQuestion:
        case Level::TimeQuestion:
            atDateQuestion(c);
            break;
        case Level::DateEntry:
        case Level::TimeEntry:
            atEntry(c);
            break;
        case Level::BaudQuestion:
            atBaudQuestion(c);
            break;
        case Level::BaudChoice:
            atBaudChoice(c);
            break;
        case Level::PasswordQuestion:
            atPasswordQuestion(c);
            break;
        case Level::NewPassword:
        case Level::ConfirmPassword:
            atPasswordEntry(c);
            break;
        case Level::Continue:
            atContinue(c);
            break;
    }
}

// Top level "]".
//   PC: TAB    unit: "\r\nINTRODURRE PASSWORD: ........" + 8 x BS   (the password prompt)
//   PC: ESC    unit: nothing
void SimUnit::atTop(char c) {
    if (c != kTab) return;
    level_ = Level::Prompt;
    entry_.clear();
    say(Stage::Wake, config_.prompt.value_or(texts_->prompt));
}

// The password prompt.
//   PC: "1".."8"   unit: "#" each                (any byte but CR and ESC is a character)
//   PC: CR         unit: the main menu             (right password, exactly its 8 characters)
//                        "\r\n\r\nMENU PRINCIPALE\r\n1 - IMPOSTAZIONI\r\n2 - UTENTI\r\n
//                         3 - CANALI\r\n4 - LISTE\r\n>>>"
//                  unit: "\r\nFINE\r\n]"           (wrong password; back at the top level)
//   PC: ESC        unit: "\r\n]"
void SimUnit::atPrompt(char c) {
    if (c == kEsc) {
        level_ = Level::Top;
        say(Stage::Password, "\r\n]");
    } else if (c == kCr) {
        const bool right = entry_ == password_;
        entry_.clear();
        level_ = right ? Level::Main : Level::Top;
        say(Stage::Login, right ? texts_->mainMenu : "\r\n" + texts_->endWord + "\r\n]");
    } else if (!echoDropped(config_.noHashEcho, hashEchoesDropped_, c)) {
        entry_ += c;
        say(Stage::Password, "#");
    }
}

// Main menu ">>>".
//   PC: "1"    unit: "1" + "\r\n\r\nIMPOSTAZIONI\r\n1 - DATA\r\n2 - ORA\r\n3 - BAUDRATE\r\n
//                          4 - PASSWORD\r\n>>>"
//   PC: "4"    unit: "4" + "\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI\r\n>>>"
//   PC: ESC    unit: "\r\n]"                      (session closed)
void SimUnit::atMain(char c) {
    if (c == '1') {
        level_ = Level::Settings;
        say(Stage::Menu, "1" + texts_->settingsMenu);
    } else if (c == '4') {
        level_ = Level::Listings;
        say(Stage::Menu, "4" + texts_->listingsMenu);
    } else if (c == kEsc) {
        level_ = Level::Top;
        say(Stage::Menu, "\r\n]");
    }
}

// Settings menu ">>>", and the same menu printed after a password change.
//   PC: "1"    unit: "1" + "\r\nDATA: 12/05/26 CORRETTA ? (s/n) ] >>"
//   PC: "2"    unit: "2" + "\r\nORA: 14:23:45 CORRETTA ? (s/n) ] >>"
//   PC: "3"    unit: "3" + "\r\nBAUDRATE: 9600 CORRETTO ? (s/n) ] >>"
//   PC: "4"    unit: "4" + "\r\nMODIFICARE PASSWORD ? (s/n) ] >>:"
//   PC: ESC    unit: after a password change: the settings menu ">>>" again; else the main
//                    menu ">>>"
// So after any value was set (date, time, rate, password) three ESCs lead back to "]", each
// of the first two answered by a menu: value -> settings -> main -> top.
void SimUnit::atSettings(char c) {
    if (c == kEsc && level_ == Level::PasswordSet) {
        toSettings();
        return;
    }
    const QDateTime clock = unitClock(now_);
    const QByteArray echo(1, c);
    switch (c) {
        case '1':
            level_ = Level::DateQuestion;
            say(Stage::Menu,
                echo + withValue(texts_->dateQuestion,
                                 clock.toString(QStringLiteral("dd/MM/yy")).toLatin1()));
            break;
        case '2':
            level_ = Level::TimeQuestion;
            say(Stage::Menu,
                echo + withValue(texts_->timeQuestion,
                                 clock.toString(QStringLiteral("HH:mm:ss")).toLatin1()));
            break;
        case '3':
            level_ = Level::BaudQuestion;
            say(Stage::Menu, echo + withValue(texts_->baudQuestion, QByteArray::number(speed_)));
            break;
        case '4':
            level_ = Level::PasswordQuestion;
            say(Stage::Menu, echo + texts_->passwordQuestion);
            break;
        case kEsc:
            level_ = Level::Main;
            say(Stage::Menu, texts_->mainMenu);
            break;
        default:
            break;
    }
}

// Listings menu ">>>", and the same menu printed again after a listing.
//   PC: "1"    unit: the user list (printUserList), then the listings menu ">>>"
//   PC: "2"    unit: the event list (printEventList), then the listings menu ">>>"
//   PC: ESC    unit: after a listing: the listings menu ">>>" again; else the main menu ">>>"
// So after a listing three ESCs lead back to "]": listing -> listings -> main -> top.
void SimUnit::atListings(char c) {
    if (c == '1') {
        printUserList();
    } else if (c == '2') {
        printEventList();
    } else if (c == kEsc && level_ == Level::Listed) {
        level_ = Level::Listings;
        say(Stage::Menu, texts_->listingsMenu);
    } else if (c == kEsc) {
        level_ = Level::Main;
        say(Stage::Menu, texts_->mainMenu);
    }
}

// PC: "1" at the listings menu
// unit: "1\r\n"
//       " UTENTE  A    B    C    D        STATO   NOME\r\n"
//       " ----    -    -    -    -        -       ----------------\r\n"
//       " 0001    S    N    S    N        A       ROSSI MARIO\r\n"      (one line per user)
//       " 0002    N    N    N    N        D\r\n"
//       "\r\n"
//       the listings menu ">>>"
void SimUnit::printUserList() {
    level_ = Level::Listed;
    QByteArray text = "1\r\n" + texts_->userTitle + "\r\n" + texts_->userDashes + "\r\n";
    for (const SimUser& user : config_.users) text += userLine(*texts_, user) + "\r\n";
    say(Stage::List, text + "\r\n" + texts_->listingsMenu);
}

// PC: "2" at the listings menu
// unit: "2\r\n"
//       "   1)   12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45\r\n"   (one line per stored
//       "   2)   12/05 - UTENTE #0009 CODICE DISABILITATO 14:25:02\r\n"    event, oldest first)
//       "\r\n"
//       the listings menu ">>>"
// The events stay stored: the next listing prints them again.
void SimUnit::printEventList() {
    level_ = Level::Listed;
    QByteArray text = "2\r\n";
    for (int i = 0; i < stored_.size(); ++i) {
        text += QByteArray::number(i + 1).rightJustified(4, ' ') + ")   " +
                eventLine(*texts_, stored_.at(i)) + "\r\n";
    }
    say(Stage::List, text + "\r\n" + texts_->listingsMenu);
}

// The date and time questions.
//   PC: "n"            unit: "n" + "\r\nDATA (gg/mm/aa) >>"   (or "\r\nORA (hh:mm:ss) >>")
//   PC: anything else  unit: the settings menu ">>>"          (the value stays)
void SimUnit::atDateQuestion(char c) {
    if (c != 'n' && c != 'N') {
        toSettings();
        return;
    }
    const bool date = level_ == Level::DateQuestion;
    level_ = date ? Level::DateEntry : Level::TimeEntry;
    entry_.clear();
    say(Stage::Menu, "n" + (date ? texts_->dateEntry : texts_->timeEntry));
}

// The date and time entries.
//   PC: "0","5","/","0","3","/","2","6"   unit: each character echoed as itself
//   PC: CR     unit: "\r\nDATA MEMORIZZATA - ESC PER CONTINUARE"  (the unit clock is set)
//              unit: "\r\nDATA NON VALIDA - ESC PER CONTINUARE"   (not dd/mm/yy; clock kept)
//   PC: ESC    unit: the settings menu ">>>"                      (entry abandoned)
// The time entry is the same with hh:mm:ss and "ORA MEMORIZZATA" / "ORA NON VALIDA".
void SimUnit::atEntry(char c) {
    if (c == kEsc) {
        toSettings();
        return;
    }
    if (c != kCr) {
        if (!echoDropped(config_.noEchoChar, charEchoesDropped_, c)) {
            entry_ += c;
            say(Stage::DateEntry, QByteArray(1, c));
        }
        return;
    }
    const QDateTime clock = unitClock(now_);
    bool valid = false;
    if (level_ == Level::DateEntry) {
        if (const auto date = parseDate(entry_)) {
            setClock(QDateTime(*date, clock.time(), Qt::UTC), now_);
            valid = true;
        }
        say(Stage::Menu, valid ? texts_->dateStored : texts_->dateInvalid);
    } else {
        if (const auto time = parseTime(entry_)) {
            setClock(QDateTime(clock.date(), *time, Qt::UTC), now_);
            valid = true;
        }
        say(Stage::Menu, valid ? texts_->timeStored : texts_->timeInvalid);
    }
    entry_.clear();
    level_ = Level::Continue;
}

// The baud rate question.
//   PC: "n"            unit: "n" + "\r\n1 - 1200\r\n2 - 2400\r\n3 - 4800\r\n4 - 9600\r\n
//                                   SCELTA ] >>"
//   PC: anything else  unit: the settings menu ">>>"
void SimUnit::atBaudQuestion(char c) {
    if (c != 'n' && c != 'N') {
        toSettings();
        return;
    }
    level_ = Level::BaudChoice;
    say(Stage::Menu, "n" + texts_->baudChoices);
}

// The list of rates.
//   PC: "1".."4"       unit: "2" + "\r\nBAUDRATE MEMORIZZATO - PREMERE RESET - ESC PER
//                                   CONTINUARE"   (the rate waits for the RESET key)
//   PC: other key      unit: "0" + "\r\nSCELTA NON VALIDA - ESC PER CONTINUARE"  (rate kept)
//   PC: ESC            unit: the settings menu ">>>"
// A wrong choice still ends in the continue line, so that the PC's usual way out (three ESCs
// to "]") works whatever it sent.
void SimUnit::atBaudChoice(char c) {
    static constexpr int kRates[] = {1200, 2400, 4800, 9600};
    if (c == kEsc) {
        toSettings();
        return;
    }
    level_ = Level::Continue;
    if (c >= '1' && c <= '4') {
        pendingSpeed_ = kRates[c - '1'];
        if (config_.autoResetMs > 0) autoResetAtMs_ = now_ + config_.autoResetMs;
        say(Stage::Menu, QByteArray(1, c) + texts_->baudStored);
    } else {
        say(Stage::Menu, QByteArray(1, c) + texts_->baudInvalid);
    }
}

// The password question.
//   PC: "s"            unit: "s" + "\r\nNUOVA PASSWORD ] >> ........"
//   PC: anything else  unit: the settings menu ">>>"
void SimUnit::atPasswordQuestion(char c) {
    if (!isYes(c, texts_->yesKey)) {
        toSettings();
        return;
    }
    level_ = Level::NewPassword;
    entry_.clear();
    say(Stage::Menu, QByteArray(1, c) + texts_->newPassword);
}

// The two entries of a new password.
//   PC: 8 characters   unit: "#" each
//   PC: CR             unit: "\r\nCONFERMA ] >> ........"
//   PC: 8 characters   unit: "#" each
//   PC: CR             unit: "\r\nPASSWORD MODIFICATA" + the settings menu ">>>"
//                            (both entries equal and 8 characters long: the new password
//                             holds from now on)
//                      unit: "\r\nPASSWORD NON MODIFICATA" + the settings menu ">>>"
//                      (level PasswordSet: the first ESC shows the settings menu again)
//   PC: ESC            unit: the settings menu ">>>"  (during an entry: password kept)
void SimUnit::atPasswordEntry(char c) {
    if (c == kEsc) {
        toSettings();
    } else if (c == kCr && level_ == Level::NewPassword) {
        newPassword_ = entry_;
        entry_.clear();
        level_ = Level::ConfirmPassword;
        say(Stage::Menu, texts_->confirmPassword);
    } else if (c == kCr) {
        const bool changed = entry_ == newPassword_ && entry_.size() == 8;
        if (changed) password_ = entry_;
        entry_.clear();
        newPassword_.clear();
        level_ = Level::PasswordSet;
        say(Stage::Menu,
            (changed ? texts_->passwordChanged : texts_->passwordUnchanged) + texts_->settingsMenu);
    } else if (!echoDropped(config_.noHashEcho, hashEchoesDropped_, c)) {
        entry_ += c;
        say(Stage::Menu, "#");
    }
}

// After a value was taken.
//   PC: ESC    unit: the settings menu ">>>"
void SimUnit::atContinue(char c) {
    if (c == kEsc) toSettings();
}

void SimUnit::toSettings() {
    level_ = Level::Settings;
    entry_.clear();
    newPassword_.clear();
    say(Stage::Menu, texts_->settingsMenu);
}

// The echo fault: true when the echo of `c` is dropped. The character then joins the entry
// only when the fault says the unit keeps it.
bool SimUnit::echoDropped(const std::optional<EchoFault>& fault, int& dropped, char c) {
    if (!fault) return false;
    if (fault->position != 0 && entry_.size() != fault->position - 1) return false;
    if (fault->times >= 0 && dropped >= fault->times) return false;
    ++dropped;
    if (fault->kept) entry_ += c;
    return true;
}

}  // namespace kvr::sim
