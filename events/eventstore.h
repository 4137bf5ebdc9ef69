#pragma once
// The day files as the link writes them: every event, live or downloaded, goes into the day file
// of its own date, once. The file of the current PC day stays open (switched at midnight), and a
// few other days' files are kept open while events of those days come (a unit whose clock is a
// little off around midnight, a download that fills past days). An EventStore belongs to the
// link's thread: the windows reach it only through link jobs.

#include <memory>
#include <vector>

#include "db/dbkey.h"
#include "events/eventday.h"

namespace kvr {

class EventStore {
  public:
    // How many day files besides the current one stay open.
    static constexpr int kOtherDaysOpen = 2;

    EventStore(AppPaths paths, DbKey key) : paths_(std::move(paths)), key_(std::move(key)) {}

    // Makes `dayKey` (DD-MM-YYYY) the current day and opens its file, made from the template
    // when missing. A damaged file leaves the day without a file: appends to it then fail,
    // naming the file, and nothing is written to it.
    Status openDay(const QString& dayKey);
    // Closes every day file.
    void close();

    const QString& dayKey() const { return dayKey_; }
    // The current day's file while it is open; null when it could not be opened or the store
    // was closed.
    EventDay* today();

    // The open file of the day `key`, opened (made from the template when missing) when it is
    // not; null, with the reason in `status`, when it cannot be.
    EventDay* day(const QString& key, Status* status);
    // Closes the file of `key` when it is open, so that the next use reads it afresh; the
    // current day's is opened again at once.
    void forget(const QString& key);

    // Stores a live event in the day file of its own date, committed when this returns, unless
    // that file already holds it (eventIdentity); `added` tells which.
    Status append(const EventRow& row, bool* added = nullptr);

    const AppPaths& paths() const { return paths_; }
    const DbKey& dbKey() const { return key_; }

  private:
    struct Open {
        QString key;
        std::unique_ptr<EventDay> file;
    };
    AppPaths paths_;
    DbKey key_;
    QString dayKey_;
    // The open files, the current day's among them, the most recently used last.
    std::vector<Open> open_;
};

}  // namespace kvr
