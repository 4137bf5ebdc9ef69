#pragma once
// The events of the current PC day as the link stores them: the day file open for appending
// (switched at midnight) and the reader of the unit's live lines. An EventStore belongs to the
// link's thread: the windows reach it only through link jobs.

#include <memory>

#include "db/dbkey.h"
#include "events/eventday.h"
#include "events/livereader.h"
#include "link/unitlink.h"

namespace kvr {

class EventStore {
  public:
    EventStore(AppPaths paths, DbKey key) : paths_(std::move(paths)), key_(std::move(key)) {}

    // Opens the day file of `dayKey` (DD-MM-YYYY), made from the template when missing; the
    // file of the previous day is closed. A damaged file leaves no day open: appends then
    // fail, naming the file, and nothing is written to it.
    Status openDay(const QString& dayKey);
    void close() { today_.reset(); }

    const QString& dayKey() const { return dayKey_; }
    // The open day file; null when it could not be opened.
    EventDay* today() { return today_.get(); }
    // Appends a live event to today's file, committed when this returns.
    Status append(const EventRow& row);

    const AppPaths& paths() const { return paths_; }
    const DbKey& dbKey() const { return key_; }

  private:
    AppPaths paths_;
    DbKey key_;
    QString dayKey_;
    Status openStatus_;
    std::unique_ptr<EventDay> today_;
};

}  // namespace kvr
