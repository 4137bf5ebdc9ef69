#pragma once
// What a running capture tells a monitoring check. The capture keeps a small file in the data
// folder, "\Archivi\capture.state" (JSON), rewritten whole (beside itself, then renamed over
// it) at its start and end, at each change of the connection and after each event stored; a
// check reads that file and the port lock, and never opens the port or a day file being
// written.
//
// "Events today" counts the rows today's day file held when the capture started, plus every
// event the capture has stored since; a new PC day starts again from nought.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "base/paths.h"
#include "base/portlock.h"
#include "base/status.h"
#include "db/dbkey.h"

namespace kvr {

struct CaptureState {
    qint64 pid = 0;        // the capture's process
    bool running = false;  // false once the capture has ended
    QDateTime started;
    // Nothing until the capture has first looked for the unit.
    std::optional<bool> connected;
    QDateTime connectionChanged;
    // The last event stored in this folder (also by an earlier capture), as the unit printed it.
    QString lastEvent;
    QString lastUser;
    QDateTime lastEventStored;
    // The PC day that eventsToday counts.
    QDate day;
    int eventsToday = 0;

    QByteArray toJson() const;
    // Nothing when `bytes` is no state file.
    static std::optional<CaptureState> fromJson(const QByteArray& bytes);

    bool operator==(const CaptureState&) const = default;
};

// The capture's side: each call rewrites the file.
class CaptureStateWriter {
  public:
    CaptureStateWriter(AppPaths paths, std::function<QDateTime()> now);

    // The capture of process `pid` starts; today's day file holds `storedToday` events. The last
    // event an earlier capture stored is kept.
    Status started(qint64 pid, int storedToday);
    Status connection(bool connected);
    Status eventStored(const QByteArray& line, const QString& numUte);
    Status stopped();

    const CaptureState& state() const { return state_; }

  private:
    Status write();

    AppPaths paths_;
    std::function<QDateTime()> now_;
    CaptureState state_;
};

// The rows of the day file of `day`, read-only; nought for a missing file or one that cannot be
// read.
int storedEventsOf(const AppPaths& paths, const DbKey& key, const QDate& day);

// The state file of the folder; nothing when there is none or it cannot be read.
std::optional<CaptureState> readCaptureState(const AppPaths& paths);

// Whether the process named by a lock runs on this computer (another user's process counts).
bool lockHolderRunning(const LockHolder& holder);

enum class CaptureHealth {
    Capturing,     // running, the unit connected, and not silent for longer than the limit
    NotConnected,  // running, the unit not (yet) found
    Silent,        // running and connected, but nothing stored for longer than the limit
    NotRunning,    // no capture holds the folder's port
};

struct CaptureReport {
    CaptureHealth health = CaptureHealth::NotRunning;
    std::optional<CaptureState> state;
    // Who holds the folder's port, and whether that process runs; the holder may be another
    // program than the capture (the window program, a download).
    std::optional<LockHolder> holder;
    bool holderRunning = false;
    // Today's events; nought when the state's day is not today.
    int eventsToday = 0;
    // Since the last event stored, or since the start when the folder has none; whole minutes.
    std::optional<qint64> silentMinutes;
};

// What a check makes of the folder at `now`: a capture runs when a running process holds the
// port lock and the state file names that process as running. `maxSilenceMinutes` (0: no limit)
// makes a longer silence Silent.
CaptureReport assessCapture(const std::optional<CaptureState>& state,
                            const std::optional<LockHolder>& holder, bool holderRunning,
                            const QDateTime& now, int maxSilenceMinutes);

}  // namespace kvr
