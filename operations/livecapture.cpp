/*
 * Runs the live capture on its own, driven by three timers. start opens the day file, arms the
 * live-event path and looks for the unit. The check timer counts single-shot ticks down to a
 * presence look. The reconnect timer repeats looks while the unit is lost, and the repeating day
 * timer switches the day file when the date changes. Looks and store operations run on the link's
 * thread and their results come back here; stopping_ silences them once stop has begun.
 */
#include "operations/livecapture.h"

#include "events/eventline.h"
#include "events/eventstore.h"
#include "events/livereader.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "operations/liveevents.h"

namespace kvr {

LiveCapture::LiveCapture(UnitLink& link, std::shared_ptr<EventStore> store, const Impostazioni& imp,
                         QByteArray activated, std::function<QDateTime()> now, CaptureTiming timing,
                         CaptureReports reports, QObject* parent)
    : QObject(parent),
      link_(link),
      store_(std::move(store)),
      imp_(imp),
      activated_(std::move(activated)),
      now_(std::move(now)),
      timing_(timing),
      reports_(std::move(reports)),
      countdown_(timing.checkTicks) {
    // Check and reconnect are re-armed by hand after each tick or look, while the day timer
    // repeats on its own.
    for (QTimer* t : {&check_, &reconnect_}) t->setSingleShot(true);
    connect(&check_, &QTimer::timeout, this, &LiveCapture::checkTick);
    connect(&reconnect_, &QTimer::timeout, this, &LiveCapture::reconnectTick);
    connect(&day_, &QTimer::timeout, this, &LiveCapture::dayTick);
}

LiveCapture::~LiveCapture() = default;

void LiveCapture::start() {
    // Called at once, so today's file is opened before the first day tick.
    dayTick();
    day_.start(timing_.dayCheckMs);
    reader_ = std::make_shared<LiveReader>(activated_, [now = now_] { return now().date(); });
    LiveReports live;
    live.eventStored = [this](const QByteArray& line, const EventRow& row, const Status& stored) {
        if (!stopping_ && reports_.eventStored) reports_.eventStored(line, row.NumUte, stored);
    };
    // The unit is talking: the presence check waits until it has been quiet a while.
    live.unitSpoke = [this] {
        // This acts only while the check is counting: during a look or a reconnect the timer is
        // stopped and stays stopped. Restarting postpones the current tick but leaves countdown_
        // as it is.
        if (check_.isActive()) startCheck();
    };
    armLiveEvents(link_, this, reader_, store_, std::move(live));
    look([this](bool found) {
        if (found) {
            setConnected(true);
            startCheck();
        } else {
            lost();
        }
    });
}

void LiveCapture::stop(std::function<void()> done) {
    stopping_ = true;
    for (QTimer* t : {&check_, &reconnect_, &day_}) t->stop();
    // The link lets a line being received end, and stores it, before this job runs.
    link_.run(
        [store = store_](LinkSession& s) {
            store->close();
            s.conKvr.close();
            return Status::ok();
        },
        this, [done = std::move(done)](Status) { done(); });
}

void LiveCapture::look(std::function<void(bool found)> then) {
    chkConKVR(link_, imp_, this, [this, then = std::move(then)](bool found) {
        if (!stopping_) then(found);
    });
}

void LiveCapture::setConnected(bool on) {
    // The first report goes out whatever its value; after it, only changes do. Example: false,
    // false, true reports false, then true.
    const bool changed = !reported_ || on != connected_;
    connected_ = on;
    reported_ = true;
    if (changed && reports_.connection) reports_.connection(on);
}

void LiveCapture::lost() {
    setConnected(false);
    reconnect_.start(timing_.reconnectMs);
}

void LiveCapture::startCheck() {
    check_.start(timing_.checkTickMs);
}

void LiveCapture::checkTick() {
    check_.stop();
    // With checkTicks 60 the countdown goes 59, 58 and so on, and the 60th tick reaches 0 and
    // looks. With 0 the tick only re-arms and no look is ever made.
    if (timing_.checkTicks < 1 || --countdown_ > 0) {
        startCheck();
        return;
    }
    countdown_ = timing_.checkTicks;
    look([this](bool found) {
        if (found)
            startCheck();
        else
            lost();
    });
}

void LiveCapture::reconnectTick() {
    reconnect_.stop();
    look([this](bool found) {
        if (!found) {
            reconnect_.start(timing_.reconnectMs);
            return;
        }
        setConnected(true);
        startCheck();
    });
}

void LiveCapture::dayTick() {
    const QDate today = now_().date();
    const QString key = dayKey(today.day(), today.month(), today.year());
    // The key is kept before the open, so a failed open is not retried on the next tick. It is
    // reported once, and the next attempt comes with the next date.
    if (key == dayKey_) return;
    // A new day: its own file, made from the template.
    dayKey_ = key;
    link_.run([store = store_, key](LinkSession&) { return store->openDay(key); }, this,
              [this](Status s) {
                  if (!s && !stopping_ && reports_.dayFailed) reports_.dayFailed(s);
              });
}

}  // namespace kvr
