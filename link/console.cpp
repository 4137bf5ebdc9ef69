#include "link/console.h"

#include "shell/lingua.h"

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

Console::Console(BytePort& port, Clock& clock, ConsoleWords words, ConsoleLimits limits)
    : port_(port), clock_(clock), words_(std::move(words)), limits_(limits) {}

template <typename Done>
bool Console::gather(qint64 startMs, int limitMs, Done done) {
    for (;;) {
        buffer_ += port_.read();
        if (done()) return true;
        const qint64 left = startMs + limitMs - clock_.nowMs();
        if (left <= 0) return false;
        port_.waitForData(int(left));
    }
}

void Console::drain() {
    while (!port_.read().isEmpty()) {
    }
    buffer_.clear();
}

const QByteArray& Console::stepWait(const QByteArray& text, const QList<QByteArray>& tokens,
                                    int limitMs, bool keepBuffer) {
    if (!keepBuffer) buffer_.clear();
    port_.write(text);
    gather(clock_.nowMs(), limitMs, [&] {
        for (const QByteArray& t : tokens)
            if (buffer_.contains(t)) return true;
        return false;
    });
    return buffer_;
}

Status Console::stepWithRetry(const QByteArray& text, const QList<QByteArray>& tokens,
                              int limitMs) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!stepWait(text, tokens, limitMs).isEmpty()) return Status::ok();
    }
    return Status(Code::Timeout,
                  QStringLiteral("no answer to %1").arg(QString::fromLatin1(text.toHex())));
}

Status Console::wakeUp() {
    port_.read();
    buffer_.clear();
    port_.write(token::kTab);
    if (gather(clock_.nowMs(), limits_.wakeMs, [&] { return has(token::kBackspaces); }))
        return Status::ok();
    return Status(Code::Timeout, QStringLiteral("no password prompt"));
}

Status Console::typeWithEcho(char c, const QByteArray& echo) {
    // PC: one character     unit: its echo ("#" for a password character, the character
    // itself in a date or time entry). Without the echo within a second the character is
    // sent again, up to maxResends times.
    for (int send = 0; send <= limits_.maxResends; ++send) {
        port_.read();
        buffer_.clear();
        if (Status s = port_.write(QByteArray(1, c)); !s) return s;
        if (gather(clock_.nowMs(), limits_.echoMs, [&] { return has(echo); })) return Status::ok();
    }
    return Status(Code::Timeout, QStringLiteral("character not echoed"));
}

Status Console::passwordEntry(const QByteArray& password) {
    for (char c : password)
        if (Status s = typeWithEcho(c, token::kHash); !s) return s;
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
    if (!has(token::kMenu)) return Status(Code::Refused, QStringLiteral("password refused"));
    drain();
    progress();
    return Status::ok();
}

}  // namespace kvr
