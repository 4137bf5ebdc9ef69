/*
 * Follows the unit's connection and keeps the day file and live events going, with three timers.
 * check_ ticks every checkTickMs and runs a detection once ticksPerCheck ticks have passed;
 * reconnect_ retries detection every reconnectMs after a loss; day_ repeats every dayCheckMs and
 * opens a new day's file when the date changes. While the link is busy the check is held and
 * resumed when it is idle again. stop() sets stopping_, which makes the callbacks that still
 * arrive do nothing.
 */
#include "operations/unitsupervisor.h"

#include "events/eventstore.h"
#include "events/livereader.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "link/unitstate.h"
#include "operations/liveevents.h"

namespace kvr {

UnitSupervisor::UnitSupervisor(UnitLink& link, UnitState& state, std::shared_ptr<EventStore> store,
                               const Impostazioni& imp, std::function<int()> ticksPerCheck,
                               std::function<QDateTime()> now, Timing timing, QObject* parent)
    : QObject(parent),
      link_(link),
      state_(state),
      store_(std::move(store)),
      imp_(imp),
      ticksPerCheck_(std::move(ticksPerCheck)),
      now_(std::move(now)),
      timing_(timing) {
    // Precise: a postponed check restarts its minute to the millisecond.
    for (QTimer* t : {&check_, &reconnect_}) {
        // Single-shot: every tick restarts its timer itself, so no tick fires while a detection it
        // started is still running. day_ is not set so and repeats.
        t->setSingleShot(true);
        t->setTimerType(Qt::PreciseTimer);
    }
    connect(&check_, &QTimer::timeout, this, &UnitSupervisor::checkTick);
    connect(&reconnect_, &QTimer::timeout, this, &UnitSupervisor::reconnectTick);
    connect(&day_, &QTimer::timeout, this, &UnitSupervisor::dayTick);
    connect(&link_, &UnitLink::busyChanged, this, &UnitSupervisor::linkBusy);
    connect(&state_, &UnitState::checkRequested, this, &UnitSupervisor::checkSoon);
    resetCountdown();
}

UnitSupervisor::~UnitSupervisor() = default;

// ---------------------------------------------------------------------------------------------
// The day file and the live events

void UnitSupervisor::openToday(const QByteArray& activated) {
    // Clearing the key makes dayTick open today's file even when the date is the one already seen.
    dayKey_.clear();
    dayTick();
    day_.start(timing_.dayCheckMs);
    // The reader is made once; later calls only reopen the day and restart its timer.
    if (reader_) return;
    reader_ = std::make_shared<LiveReader>(activated, [now = now_] { return now().date(); });
    LiveReports reports;
    reports.eventStored = [this](const QByteArray& line, const EventRow& row, const Status& stored,
                                 bool added) {
        if (stopping_) return;
        // The unit state hears of an event only when it was stored.
        if (stored) state_.eventoRicevuto(row.NumUte);
        emit eventStored(line, row, stored, added);
    };
    // The unit is talking: a running presence check waits until it has been quiet a while.
    reports.unitSpoke = [this] {
        // Restarting the timer puts the next tick a full checkTickMs away each time the unit
        // speaks.
        if (check_.isActive()) startCheck();
    };
    armLiveEvents(link_, this, reader_, store_, std::move(reports));
}

void UnitSupervisor::setActivatedWord(const QByteArray& activated) {
    if (reader_) setLiveActivatedWord(link_, this, reader_, activated);
}

void UnitSupervisor::dayTick() {
    const QDate today = now_().date();
    const QString key = dayKey(today.day(), today.month(), today.year());
    // Most ticks end here; only a date change reaches the link.
    if (key == dayKey_) return;
    // A new day: its own file, made from the template.
    dayKey_ = key;
    link_.run([store = store_, key](LinkSession&) { return store->openDay(key); }, this,
              [this](Status s) {
                  // A failure is reported unless the supervisor is stopping.
                  if (!s && !stopping_) emit dayFailed(s);
              });
}

// ---------------------------------------------------------------------------------------------
// Connection

void UnitSupervisor::look(std::function<void(bool found)> then) {
    chkConKVR(link_, imp_, this, [this, then = std::move(then)](bool found) {
        // After stop() the result of a detection still running is dropped.
        if (!stopping_) then(found);
    });
}

void UnitSupervisor::lookForUnit() {
    look([this](bool found) {
        if (found)
            setConnected(true);
        else
            lost();
    });
}

void UnitSupervisor::setConnected(bool on) {
    reconnect_.stop();
    changeConnection(on);
    if (on)
        startCheck();
    else
        check_.stop();
}

void UnitSupervisor::changeConnection(bool on) {
    // The first report is always emitted, even when it is false, because reported_ starts false.
    const bool changed = !reported_ || on != connected_;
    connected_ = on;
    reported_ = true;
    state_.setCollegato(on);
    if (changed) emit connectionChanged(on);
}

void UnitSupervisor::lost() {
    check_.stop();
    changeConnection(false);
    reconnect_.start(timing_.reconnectMs);
}

void UnitSupervisor::giveUp() {
    reconnect_.stop();
    check_.stop();
    changeConnection(false);
}

void UnitSupervisor::reconnectTick() {
    reconnect_.stop();
    look([this](bool found) {
        // The program gave up meanwhile, or a detection of its own found the unit.
        if (connected_ || (!found && reconnect_.isActive())) return;
        if (found)
            setConnected(true);
        else
            reconnect_.start(timing_.reconnectMs);
    });
}

// ---------------------------------------------------------------------------------------------
// The presence check

void UnitSupervisor::resetCountdown() {
    countdown_ = ticksPerCheck_();
}

void UnitSupervisor::startCheck() {
    check_.start(timing_.checkTickMs);
}

void UnitSupervisor::checkTick() {
    check_.stop();
    // With ticksPerCheck 3 the countdown goes 3 to 2 and 1, restarting each time, and the third
    // tick reaches 0 and detects. A value below 1 keeps ticking without ever detecting.
    if (ticksPerCheck_() < 1 || --countdown_ > 0) {
        startCheck();
        return;
    }
    // Reset before the detection, so that the next cycle counts in full.
    resetCountdown();
    look([this](bool found) {
        if (found) {
            startCheck();
            return;
        }
        lost();
        emit unitLost();
    });
}

void UnitSupervisor::checkSoon() {
    if (!connected_ || ticksPerCheck_() < 1) return;
    // With the countdown at 1, the next tick decrements it to 0 and detects at once.
    countdown_ = 1;
    if (check_.isActive())
        checkTick();
    else if (heldCheck_)
        dueAfterJob_ = true;  // as soon as the conversation has ended
}

void UnitSupervisor::linkBusy(bool busy) {
    if (busy) {
        // A conversation holds the port: the check waits for the link to be idle again.
        heldCheck_ = heldCheck_ || check_.isActive();
        check_.stop();
        return;
    }
    // Both flags are cleared before acting, because the tick below can make the link busy again.
    const bool resume = heldCheck_, due = dueAfterJob_;
    heldCheck_ = dueAfterJob_ = false;
    // A check already restarted meanwhile, for instance by the unit speaking, is not started
    // twice.
    if (!resume || !connected_ || stopping_ || check_.isActive()) return;
    if (due)
        checkTick();
    else
        startCheck();
}

// ---------------------------------------------------------------------------------------------
// The end

void UnitSupervisor::stop(std::function<void()> done) {
    // Set first, so that every callback arriving from here on does nothing.
    stopping_ = true;
    heldCheck_ = dueAfterJob_ = false;
    for (QTimer* t : {&check_, &reconnect_, &day_}) t->stop();
    // The link lets a line being received end, and stores it, before this job runs.
    link_.run(
        [store = store_](LinkSession& s) {
            // The store is closed on the link's thread, then the port; done runs whatever the
            // status.
            store->close();
            s.conKvr.close();
            return Status::ok();
        },
        this, [done = std::move(done)](Status) { done(); });
}

}  // namespace kvr
