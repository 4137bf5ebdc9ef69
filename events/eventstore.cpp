#include "events/eventstore.h"

namespace kvr {

Status EventStore::openDay(const QString& dayKey) {
    today_.reset();
    dayKey_ = dayKey;
    today_ = EventDay::open(paths_, key_, dayKey, &openStatus_);
    return openStatus_;
}

Status EventStore::append(const EventRow& row) {
    if (!today_)
        return openStatus_.isOk() ? Status::fileFailure(Code::NotFound, dayFilePath(dayKey_))
                                  : openStatus_;
    return today_->append(row);
}

}  // namespace kvr
