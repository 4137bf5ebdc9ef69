/*
 * Keeps a short most-recently-used list of open day files keyed by day, in which the current day's
 * file is never evicted. day() is the one path that finds, reorders, opens and evicts files, and
 * openDay, forget and append all go through it. openDay has to record the current day before
 * calling day(), so that eviction already spares the new current day.
 */
#include "events/eventstore.h"

#include <algorithm>

namespace kvr {

Status EventStore::openDay(const QString& dayKey) {
    // Set before day() runs, because its eviction pass exempts whichever key dayKey_ holds at that
    // moment.
    dayKey_ = dayKey;
    Status s;
    day(dayKey, &s);
    return s;
}

EventDay* EventStore::today() {
    for (const Open& o : open_)
        if (o.key == dayKey_) return o.file.get();
    return nullptr;
}

void EventStore::close() {
    open_.clear();
}

EventDay* EventStore::day(const QString& key, Status* status) {
    if (status) *status = Status::ok();
    // An empty key opens nothing and fails as NotFound, naming the path dayFilePath makes of it.
    if (key.isEmpty()) {
        if (status) *status = Status::fileFailure(Code::NotFound, dayFilePath(key));
        return nullptr;
    }
    const auto found =
        std::find_if(open_.begin(), open_.end(), [&](const Open& o) { return o.key == key; });
    if (found != open_.end()) {
        // The most recently used goes last.
        std::rotate(found, found + 1, open_.end());
        return open_.back().file.get();
    }
    Status s;
    auto file = EventDay::open(paths_, key_, key, &s);
    if (status) *status = s;
    if (!file) return nullptr;
    open_.push_back({key, std::move(file)});
    // The current day's file stays; of the others, the least recently used are closed.
    const auto other = [&](const Open& o) { return o.key != dayKey_; };
    // For example, with kOtherDaysOpen at 2, opening a third non-current day makes the count 3, so
    // the first non-current entry, the least recently used, is erased; the file just pushed sits
    // last and survives.
    while (std::count_if(open_.begin(), open_.end(), other) > kOtherDaysOpen)
        open_.erase(std::find_if(open_.begin(), open_.end(), other));
    return open_.back().file.get();
}

void EventStore::forget(const QString& key) {
    std::erase_if(open_, [&](const Open& o) { return o.key == key; });
    // The current day's file stays open: opened again, it knows only what is on disk.
    if (key == dayKey_) (void)day(key, nullptr);
}

Status EventStore::append(const EventRow& row, bool* added) {
    if (added) *added = false;
    Status s;
    EventDay* file = day(dayKeyOf(row), &s);
    if (!file) return s;
    // No value means the file could not be read, and its read status is returned without writing.
    const std::optional<bool> present = file->contains(row);
    if (!present) return file->readStatus();
    // An event already present counts as success, with added left false.
    if (*present) return Status::ok();
    s = file->append(row);
    if (s && added) *added = true;
    return s;
}

}  // namespace kvr
