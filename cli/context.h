#pragma once
// What every command of kvr220-cli works with: the command line, the program's folder and
// state, the lock of the port and the day files, the link to the unit and the unit's password;
// and the ways to report.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "operations/avvio.h"
#include "base/portlock.h"
#include "base/printers.h"
#include "base/status.h"
#include "cli/arguments.h"
#include "link/unitlink.h"

namespace kvr::cli {

struct Context {
    Invocation inv;
    AppPaths paths;
    ProgramState stato;
    std::unique_ptr<PortLock> lock;
    std::unique_ptr<UnitLink> link;
    // Only while the command runs; typed into the unit, never shown or written anywhere.
    QByteArray password;
    // The system's printers, for the settings a detection writes.
    const PrinterList* printers = nullptr;
};

// A line to standard output, flushed at once (a service's log reads it as it comes); a message's
// CR LF line ends become the terminal's.
void say(const QString& text);
// The same to standard error; when standard error is the journal, each line marked as an error.
void complain(const QString& text);

// The levels of the journal (sd-daemon(3)): what `journalctl -p warning` shows is what needs a
// person.
enum class LogLevel { Error = 3, Warning = 4, Info = 6 };

// Whether standard error is the journal: systemd names the stream it gave the program in
// JOURNAL_STREAM ("device:inode"), which a program started from a service inherits even when its
// standard error goes elsewhere, so the stream itself is compared.
bool stderrIsJournal();

// One line of a program that runs unattended (the capture). To the journal: on standard error
// with its level in front ("<4>KVR220: OFF") and no time, the journal keeps its own. Elsewhere (a
// terminal, a test): after the PC's date and time, errors on standard error, the rest on
// standard output.
void logLine(LogLevel level, const QString& text);
// The address of the central store: --store, or the variable KVR220_STORE; empty when neither.
QString storeAddress(const Invocation& inv);
// A secret (a password) from the first line of the file the option `fileOption` names, or else
// from the environment variable `variable`; never from the command line, which shows in the
// process list. Empty when neither gives one; nothing, having said why, when the file cannot be
// read.
std::optional<QByteArray> readSecret(const Invocation& inv, const char* fileOption,
                                     const char* variable);

// Runs `job` on the link's thread and waits for it. `note` gets the session's counter texts.
Status runOnLink(UnitLink& link, LinkJob job, std::function<void(const QString&)> note = {});

// Looks for the unit on the configured port, as the window program does at start, and leaves
// the port open when it answers. kNoAnswer, having said so, when it does not; kDone otherwise.
int findUnit(Context& ctx);

// Says why an operation with the unit failed and returns the exit code: the unit not answering
// (or the port failing) is kNoAnswer, everything else kFailed.
int failure(const Status& status);

// Says why the file `target` that the command writes (an export, a report) could not be
// written: the file and the system's reason, never "damaged"; kFailed. Any other failure (the
// result it reads) as failure() says it.
int outputFailure(const Status& status, const QString& target);

}  // namespace kvr::cli
