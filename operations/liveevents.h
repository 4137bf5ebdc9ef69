#pragma once
// The live-event path: while no conversation runs, the unit prints each access event as a line;
// the link's idle reader hands what arrives to a LiveReader, which stores every valid line in
// the open day file of an EventStore (committed before it is reported) and reports it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "base/status.h"
#include "events/eventline.h"

namespace kvr {

class EventStore;
class LiveReader;
class UnitLink;

// What the live-event path reports, each on the thread of the context object it was armed with.
struct LiveReports {
    // An event was stored in the day file of its date (`added`: the file did not hold it yet),
    // or could not be (`stored` says why): the line as the unit printed it and the row made of it.
    std::function<void(const QByteArray& line, const EventRow& row, const Status& stored,
                       bool added)>
        eventStored;
    // The unit printed something: it is there, and a presence check can wait.
    std::function<void()> unitSpoke;
};

// Makes `reader` the link's idle reader, storing into `store`; its reports go to `context`
// (nothing once it is gone). Before each conversation the reader lets a line being received
// end. The reader and the store are used on the link's thread from then on.
void armLiveEvents(UnitLink& link, QObject* context, std::shared_ptr<LiveReader> reader,
                   std::shared_ptr<EventStore> store, LiveReports reports);

// The console's activated word changed with its language: the reader takes it, on the link's
// thread, before the next line.
void setLiveActivatedWord(UnitLink& link, QObject* context, std::shared_ptr<LiveReader> reader,
                          const QByteArray& word);

}  // namespace kvr
