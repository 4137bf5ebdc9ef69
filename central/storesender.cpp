/*
 * Runs the sender's thread. run() loops: it connects, attaches a StoreSync and makes a whole pass,
 * then serves day-change notices until a failure or a stop. It then drops the connection and tries
 * again after a doubling pause. dayChanged and stop are called from other threads and share
 * changed_, stopping_ and connection_ with run through lock_ and the wake_ condition variable. The
 * live connection is published under the lock so that stop can reach a statement that is blocked.
 */
#include "central/storesender.h"

#include <QDeadlineTimer>
#include <algorithm>

#include "base/lingua.h"
#include "central/storeconnection.h"
#include "central/storesync.h"

namespace kvr {

StoreSender::StoreSender(QString address, AppPaths paths, DbKey key, StoreIdentity identity,
                         Reports reports, Timing timing)
    : address_(std::move(address)),
      paths_(std::move(paths)),
      key_(std::move(key)),
      identity_(std::move(identity)),
      reports_(std::move(reports)),
      timing_(timing) {}

StoreSender::~StoreSender() {
    stop();
}

void StoreSender::start() {
    // Calling start again while the thread runs does nothing.
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void StoreSender::dayChanged(const QString& dayKey) {
    {
        std::lock_guard guard(lock_);
        changed_.insert(dayKey);
    }
    // The notify comes after the lock is released, so the woken thread can take the lock at once.
    wake_.notify_one();
}

void StoreSender::stop() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
        // Cancelling under the lock keeps run from clearing and freeing the connection in the
        // meantime.
        if (connection_) connection_->cancel();
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
}

bool StoreSender::wait(int ms, bool forEvents) {
    std::unique_lock guard(lock_);
    // The predicate rechecks the condition after every wake; without forEvents only a stop ends
    // the wait early.
    wake_.wait_for(guard, std::chrono::milliseconds(ms),
                   [&] { return stopping_ || (forEvents && !changed_.isEmpty()); });
    return !stopping_;
}

void StoreSender::failed(const QString& reason, int pauseMs) {
    // Repeated failures with the same text are told once; any different reason is told again.
    if (reason == lastProblem_) return;
    lastProblem_ = reason;
    if (reports_.problem)
        reports_.problem(reason + QStringLiteral(" - ") +
                         L(u"nuovo tentativo fra %1 s").arg(std::max(1, pauseMs / 1000)));
}

void StoreSender::run() {
    int pause = timing_.firstPauseMs;
    // Example with the defaults: the pauses are 1, 2, 4, 8, 16 and 32 s, then 60 s each time after
    // that.
    const auto retry = [&](const Status& s) {
        if (stopping_) return false;
        failed(s.detail(), pause);
        const bool goOn = wait(pause, false);
        pause = std::min(pause * 2, timing_.longestPauseMs);
        return goOn;
    };
    while (!stopping_) {
        Status s;
        std::unique_ptr<StoreConnection> store =
            StoreConnection::open(address_, &s, [this] { return stopping_.load(); });
        if (!store) {
            if (!retry(s)) break;
            continue;
        }
        {
            std::lock_guard guard(lock_);
            connection_ = store.get();
        }
        // This must run before store goes out of scope, so that stop() never cancels a freed
        // connection.
        const auto forget = [&] {
            std::lock_guard guard(lock_);
            connection_ = nullptr;
        };
        std::unique_ptr<StoreSync> sync = StoreSync::attach(*store, paths_, key_, identity_, &s);
        if (!sync) {
            forget();
            if (!retry(s)) break;
            continue;
        }
        sync->setStop([this] { return stopping_.load(); });
        // The whole folder: whatever the store missed while it was away is in the day files.
        {
            // The queue is cleared before the whole pass, not after it: the pass covers every day
            // file, and days that change during it stay queued for the next wait.
            std::lock_guard guard(lock_);
            changed_.clear();
        }
        SyncCounts counts;
        s = sync->syncAll(&counts);
        if (!s) {
            forget();
            if (!retry(s)) break;
            continue;
        }
        pause = timing_.firstPauseMs;
        // Clearing the last reason means the same reason is told again if the store fails after
        // recovering.
        lastProblem_.clear();
        if (reports_.note)
            reports_.note(L(u"Archivio centrale") + u' ' + store->server() + QStringLiteral(": ") +
                          L(u"collegato; eventi inviati: %1").arg(counts.added));
        QDeadlineTimer whole(timing_.wholePassMs);
        while (s && !stopping_) {
            // The wait is cut to the time left before the next whole pass; once that time has run
            // out, the wait returns at once and a whole pass runs.
            if (!wait(int(std::max<qint64>(whole.remainingTime(), 0)), true)) break;
            QSet<QString> days;
            {
                std::lock_guard guard(lock_);
                // The swap takes the pending days and leaves an empty set, which collects the days
                // that change during this sync.
                days.swap(changed_);
            }
            SyncCounts sent;
            if (whole.hasExpired()) {
                s = sync->syncAll(&sent);
                whole.setRemainingTime(timing_.wholePassMs);
            } else if (!days.isEmpty()) {
                s = sync->syncDays(days, &sent);
            }
        }
        forget();
        // A failure leaves the inner loop and tries again with a new connection; a stop ends the
        // thread.
        if (!s && !retry(s)) break;
    }
}

}  // namespace kvr
