#pragma once
// Finding the unit: the detection routine that tells whether a unit answering in the expected
// console language is on a port, and the scan of every port at every speed.

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

#include "link/byteport.h"
#include "link/clock.h"
#include "link/console.h"

namespace kvr {

// Leaves the password prompt: ESC until anything comes back (normally "\r\n]"). False when
// maxResends + 1 ESCs of wakeMs each stayed unanswered, or the port failed.
bool leavePrompt(BytePort& port, Clock& clock, const ConsoleLimits& limits = {});

// Brings up the password prompt from wherever the console stands, and puts it in `prompt`.
// Each round sends ESC, which takes the console one level up (nothing at the top), then TAB,
// which opens the prompt at the top and means nothing inside the menus:
//   PC: ESC TAB    unit (at the top):              the prompt, "........" + 8 BS
//                  unit (at the prompt, main menu): "\r\n]", then the prompt
//                  unit (deeper):                   a menu ending ">>>"     -> another round
// A round waits at most wakeMs, and ends at once on the prompt or a menu: a healthy console
// costs one answer, one three levels deep three rounds. Silence or noise ends it with false,
// as do maxResends + 1 rounds of menus.
bool wakeFromAnywhere(BytePort& port, Clock& clock, const ConsoleLimits& limits,
                      QByteArray& prompt);

// Looks for the unit on `port` at `settings`, expecting console language `language` (1 to 3).
// Opens the port when it is closed; leaves it open after a true result (everything after uses
// it) and closes it after a false one. A missing or busy port, a console that does not show its
// prompt or does not leave it again gives false; `opened`, when given, receives the outcome of
// opening the port (PortDenied: the user may not open it).
//
//   PC: ESC TAB        unit: "...INTRODURRE PASSWORD: ........" + 8 BS   (wakeFromAnywhere)
//   PC: ESC            unit: "\r\n]"                                     (back to the top)
//   PC: ESC            (found: one more, so that the console surely stands at "]")
bool chkConKVR(BytePort& conKvr, Clock& clock, int port, int language, const QString& settings,
               const ConsoleLimits& limits = {}, Status* opened = nullptr);

// Why a detection runs: on a first run (the program has no settings of its own yet) or asked for
// from the File menu; None while no detection is due. The numbers are the PrimoAvvio values.
enum class DetectionMode { None = 0, FirstRun = 1, FromMenu = 2 };

// The outcome of a scan: the port, the line settings and the console language of the unit
// found; `settings` is empty when none was found. `denied`: the devices of the ports that exist
// but that the user may not open (the scan goes on over the others).
struct ScanResult {
    int port = 0;
    int language = 0;
    QString settings;
    QStringList denied;
    bool found() const { return !settings.isEmpty(); }
};

// The port scan, run on its own port object (not the main one).
class PortScanner {
  public:
    struct Callbacks {
        // The progress bar: its maximum once known, then each step.
        std::function<void(int maximum)> start = [](int) {};
        std::function<void()> step = [] {};
        // False once the user has cancelled: the scan stops after the speed being tried.
        std::function<bool()> goingOn = [] { return true; };
    };

    PortScanner(BytePort& provaCon, Clock& clock, ConsoleLimits limits = {})
        : port_(provaCon), clock_(clock), limits_(limits) {}

    // Which of ports 1 to 8 can be opened and closed (index 0 unused).
    std::array<bool, 9> presence();

    // Tests ports 1 to 8, then probes each present one, lowest first, at 1200, 2400, 4800 and
    // 9600 baud until a console answers.
    ScanResult scan(const Callbacks& callbacks);

    // The presence table of the last scan.
    const std::array<bool, 9>& present() const { return present_; }
    // The devices that the last presence test found but could not open for lack of rights.
    const QStringList& denied() const { return denied_; }

  private:
    // Probes one port at the four speeds; fills `result` when the prompt's "." comes back.
    void probe(int port, const Callbacks& callbacks, ScanResult& result);

    BytePort& port_;
    Clock& clock_;
    ConsoleLimits limits_;
    std::array<bool, 9> present_{};
    QStringList denied_;
};

}  // namespace kvr

namespace kvr {

class UnitLink;
struct Impostazioni;

// chkConKVR on the link's thread with the stored port, language and settings; `done(found)`
// runs on `context`'s thread, the second form with the outcome of opening the port.
void chkConKVR(UnitLink& link, const Impostazioni& imp, QObject* context,
               std::function<void(bool found)> done);
void chkConKVR(UnitLink& link, const Impostazioni& imp, QObject* context,
               std::function<void(bool found, const Status& opened)> done);

}  // namespace kvr
