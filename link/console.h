#pragma once
// The console dialogue with the unit. The unit has no data protocol: the program types at its
// console as a person would and searches what comes back for known tokens (case-sensitive,
// anywhere in what arrived since the step began). Every unit operation is a sequence of the
// steps below; each step reports its outcome as a Status:
//   Timeout    the unit did not answer (the caller shows the connection message),
//   Refused    the unit refused the password ("Password errata!"),
//   Cancelled  the operator stopped the operation (setStopCheck),
//   Io         the port failed.
//
// Time-outs are measured on the injected Clock; the waits block on BytePort::waitForData, so
// conversations run off the user-interface thread in the program and on a virtual clock in
// the tests.
//
// A conversation that ends with the unit's session still open (a step failed, a file could not
// be written, an answer never came) leaves the console somewhere in its menus, where it prints
// no live events and ignores the TAB of the presence check. The Console takes it back to the
// top level when it goes (backToTop), so no operation has to remember to.

#include <QByteArray>
#include <QList>
#include <functional>

#include "link/byteport.h"
#include "link/clock.h"

namespace kvr {

class BasLingua;

namespace token {
inline const QByteArray kTab("\t");
inline const QByteArray kCr("\r");
inline const QByteArray kEsc("\x1b");
inline const QByteArray kBackspaces(8, '\b');          // end of the password prompt
inline const QByteArray kHash("#");                    // echo of one password character
inline const QByteArray kMenu(">>>");                  // the unit waits for a menu choice
inline const QByteArray kTop("]");                     // the console's top-level prompt
inline const QByteArray kYesNo("] >>:");               // a yes/no question
inline const QByteArray kEightChars("] >> ........");  // an eight-character entry
inline const QByteArray kQuestion("] >>");             // a question of the settings menus
inline const QByteArray kEntry(">>");                  // an entry prompt
}  // namespace token

// The words of the console that depend on its language, as bytes on the line.
struct ConsoleWords {
    QByteArray endWord;       // after a refused password: "FINE", "END", "**  FIN  **"
    QByteArray activated;     // in an event line: "Attivato", "Activated", "Autorise"
    QByteArray continueWord;  // after an entry: "CONTINUARE", "EXIT", "CONTINUER"
    QByteArray yesKey;        // "s", "y", "o"
    QByteArray noKey;         // "n"

    // The words of the language currently loaded in the table.
    static ConsoleWords from(const BasLingua& lingua);
};

// The console language shown by a password prompt: 1 when it holds "INTRODURRE", 3 when it
// holds "ENTER", 2 when it holds "INTRODUISEZ", tested in that order so that the last match
// wins; 0 when none is there.
int consoleLanguage(const QByteArray& prompt);

// Time limits and bounds of the dialogue. The unit repeats nothing by itself, so a re-send
// that is never answered must end somewhere: after `maxResends` re-sends of one character or
// command the step fails with Timeout.
struct ConsoleLimits {
    int wakeMs = 1500;      // TAB until the eight backspaces; ESC until "]" in detection
    int echoMs = 1000;      // one echoed character
    int stepMs = 10000;     // one attempt of a menu step
    int listCharMs = 3000;  // between two characters of a listing
    int maxResends = 5;     // re-sends of an unanswered character, listing command or ESC
};

// Reads and throws away everything that has arrived, polling the port with zero waits until
// nothing more comes: a serial port object may hold only part of what the system has already
// received. Endless input (line noise) is given up on after `limitMs`.
void discardInput(BytePort& port, Clock& clock, int limitMs);

class Console {
  public:
    Console(BytePort& port, Clock& clock, ConsoleWords words, ConsoleLimits limits = {});
    // Takes the console back to its top level when a session may still be open.
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Called at each point where an operation's progress bar goes up by one.
    void setProgress(std::function<void()> step) { progress_ = std::move(step); }
    void progress() const {
        if (progress_) progress_();
    }

    // Lets the operator stop the dialogue: `stop` is asked between reads, and no wait lasts
    // longer than kStopPollMs before it is asked again. Once it says yes, no step sends
    // anything more and every step ends with Cancelled; the way back to the top (backToTop,
    // which the destructor takes) is never stopped.
    void setStopCheck(std::function<bool()> stop) { stop_ = std::move(stop); }
    // The operator asked to stop (always false while backing out to the top).
    bool stopRequested() const { return stop_ && !backingOut_ && stop_(); }
    // Waits until something can be read or `ms` pass, in slices short enough to see a stop.
    void waitForData(qint64 ms);
    static constexpr int kStopPollMs = 100;

    BytePort& port() { return port_; }
    Clock& clock() { return clock_; }
    const ConsoleWords& words() const { return words_; }
    const ConsoleLimits& limits() const { return limits_; }
    const QByteArray& buffer() const { return buffer_; }
    bool has(const QByteArray& token) const { return buffer_.contains(token); }

    // Reads until nothing more has arrived (discardInput), then empties the buffer.
    void drain();
    // Gathers into the buffer, without emptying it first, until one of `tokens` is in it or
    // `limitMs` pass; true when one came.
    bool awaitAny(const QList<QByteArray>& tokens, int limitMs);
    // Empties the buffer, sends `text` and gathers until a token arrives or `limitMs` pass.
    // With `keepBuffer` the buffer is not emptied first, so an answer already there counts.
    const QByteArray& stepWait(const QByteArray& text, const QList<QByteArray>& tokens, int limitMs,
                               bool keepBuffer = false);
    // A step wait, and a second one when nothing at all came back. Passes when anything
    // arrived, awaited token or not; Timeout when both attempts stayed silent.
    Status stepWithRetry(const QByteArray& text, const QList<QByteArray>& tokens, int limitMs);
    Status stepWithRetry(const QByteArray& text, const QList<QByteArray>& tokens) {
        return stepWithRetry(text, tokens, limits_.stepMs);
    }
    // Sends TAB and waits for the eight backspaces of the password prompt.
    Status wakeUp();
    // Types `password` one character at a time, each answered by "#".
    Status passwordEntry(const QByteArray& password);
    // Types `text` one character at a time, each echoed as itself (date and time entries).
    Status echoEntry(const QByteArray& text);
    // Wake-up (+1), password entry (+1), CR awaiting ">>>" or the end word (+1 after the
    // drain). Refused when the answer holds no ">>>".
    Status login(const QByteArray& password);
    // Sends bytes without waiting for anything.
    Status send(const QByteArray& bytes) { return port_.write(bytes); }

    // Backs out to the top prompt at the end of an operation, from a listing or a value entry
    // `menus` levels below the top: ESC awaiting a menu once per level, each followed by a drain
    // and a progress step, then ESC awaiting "]", then one more ESC (nothing at the top) and a
    // drain. Timeout when a step stays silent twice.
    //   PC: ESC      unit: a menu ending ">>>"   (once per level)
    //   PC: ESC      unit: "\r\n]"
    //   PC: ESC      unit: nothing
    Status backOut(int menus);

    // Leaves the menus one level per ESC, whatever the console shows: ESC again while a menu
    // (">>>") answers, done when the top "]" does. True once "]" came back. When an ESC gets no
    // answer (the console is at the top already, or the unit is not answering but may still
    // hear) a few more ESCs follow a short pause apart, enough for the deepest menu; at the top
    // they do nothing. At most maxResends + 1 answered ESCs of wakeMs each, then 3 of 250 ms.
    bool backToTop();

  private:
    // Gathers into the buffer until `done` holds or `limitMs` pass from `startMs`.
    template <typename Done>
    bool gather(qint64 startMs, int limitMs, Done done);
    Status typeWithEcho(char c, const QByteArray& echo, bool secret = false);
    // The answer in the buffer is the top prompt: "]" with no menu or question prompt.
    bool answeredByTop() const { return has(token::kTop) && !has(token::kEntry); }
    // A step that got no answer: Cancelled when the operator stopped it, else Timeout.
    Status unanswered(const QString& detail) const;

    BytePort& port_;
    Clock& clock_;
    ConsoleWords words_;
    ConsoleLimits limits_;
    QByteArray buffer_;
    std::function<void()> progress_;
    std::function<bool()> stop_;
    bool backingOut_ = false;
    // The unit's session may still be open: a TAB was sent, and neither the top "]" nor a
    // refused password has been seen since.
    bool sessionOpen_ = false;
};

}  // namespace kvr
