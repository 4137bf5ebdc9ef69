#pragma once
// The capture's sender to the central store, on a thread of its own. The capture stores each
// live event in its day file first, then tells the sender which day file changed; the sender
// takes that file's new rows to the store (StoreSync: the same pass as `kvr220-cli sync`), so
// nothing is sent that is not on disk, and the capture never waits for the store.
//
// A store that cannot be reached, or fails, is tried again after a pause that doubles each time
// (from kFirstPauseMs to kLongestPauseMs); when it answers again a pass over the whole folder
// sends whatever it missed, from the day files. A whole pass also runs every kWholePassMs, which
// takes the registry and any day file written by another program (a download).

#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "base/paths.h"
#include "central/storeidentity.h"
#include "db/dbkey.h"

namespace kvr {

class StoreConnection;

class StoreSender {
  public:
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kLongestPauseMs = 60000;
    static constexpr int kWholePassMs = 10 * 60 * 1000;

    struct Timing {
        int firstPauseMs = kFirstPauseMs;
        int longestPauseMs = kLongestPauseMs;
        int wholePassMs = kWholePassMs;
    };
    // What the sender has to say, one line at a time, called on its thread: `note` when the
    // store is reached and what a whole pass sent, `problem` when it fails (once for each new
    // reason, not at every try).
    struct Reports {
        std::function<void(const QString&)> note;
        std::function<void(const QString&)> problem;
    };

    StoreSender(QString address, AppPaths paths, DbKey key, StoreIdentity identity, Reports reports,
                Timing timing);
    // stop()
    ~StoreSender();
    StoreSender(const StoreSender&) = delete;
    StoreSender& operator=(const StoreSender&) = delete;

    // Starts the thread, which connects and makes a whole pass.
    void start();
    // The day file of `dayKey` (DD-MM-YYYY) holds a new event. Returns at once.
    void dayChanged(const QString& dayKey);
    // Ends the thread: a statement running is cancelled, what was committed stays. Waits for it.
    void stop();

  private:
    void run();
    // Waits up to `ms` or until the thread is to stop or (with `forEvents`) a day file changed;
    // false when it is to stop.
    bool wait(int ms, bool forEvents);
    // Tells `reason` and the pause before the next try, unless it was the last reason told.
    void failed(const QString& reason, int pauseMs);

    const QString address_;
    const AppPaths paths_;
    const DbKey key_;
    const StoreIdentity identity_;
    const Reports reports_;
    const Timing timing_;

    std::thread thread_;
    std::mutex lock_;
    std::condition_variable wake_;
    QSet<QString> changed_;
    std::atomic<bool> stopping_{false};
    StoreConnection* connection_ = nullptr;  // under lock_, for stop() to cancel
    QString lastProblem_;
};

}  // namespace kvr
