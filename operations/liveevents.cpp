/*
 * Wires a LiveReader into the link's idle reading. The store hook appends each row to the
 * EventStore, and the report hook posts the outcome to the context's thread.
 */
#include "operations/liveevents.h"

#include "events/eventstore.h"
#include "events/livereader.h"
#include "link/unitlink.h"

namespace kvr {

void armLiveEvents(UnitLink& link, QObject* context, std::shared_ptr<LiveReader> reader,
                   std::shared_ptr<EventStore> store, LiveReports reports) {
    auto hooks = [store, reports](LinkSession& s) {
        LiveReader::Hooks h;
        // Whether the last line stored was new to its file; read when it is reported.
        auto added = std::make_shared<bool>(false);
        h.store = [store, added](const EventRow& row) { return store->append(row, added.get()); };
        h.reported = [&s, reports, added](const QByteArray& line, const EventRow& row,
                                          const Status& stored) {
            // isNew is copied now, because the post runs later and the next append may already
            // have changed the shared flag.
            s.post([reports, line, row, stored, isNew = *added] {
                if (reports.eventStored) reports.eventStored(line, row, stored, isNew);
            });
        };
        return h;
    };
    link.setIdleReader(
        context,
        [hooks, reader, reports](LinkSession& s) {
            // A positive result from onData is posted as unitSpoke; zero or less posts nothing.
            if (reader->onData(s.conKvr, s.clock, hooks(s)) > 0 && reports.unitSpoke)
                s.post(reports.unitSpoke);
        },
        [hooks, reader](LinkSession& s) { reader->finishLine(s.conKvr, s.clock, hooks(s)); });
}

void setLiveActivatedWord(UnitLink& link, QObject* context, std::shared_ptr<LiveReader> reader,
                          const QByteArray& word) {
    link.run(
        [reader = std::move(reader), word](LinkSession&) {
            reader->setActivatedWord(word);
            return Status::ok();
        },
        context, {});
}

}  // namespace kvr
