#pragma once
// The supervisor of the unit session, without a window: the one place that watches the unit for
// both programs (the main window and the capture service).
//
// It owns:
//  - the presence check: a tick a minute (checkTickMs), counted down from the number of ticks
//    between two checks (the CHECK setting); a check that finds the unit gone marks it lost;
//  - the reconnection: a lost unit is looked for every kReconnectMs until it answers or the
//    program gives up (giveUp());
//  - the live events: the reader armed on the link, each line stored in the day file of its
//    date (EventStore), reported as it is stored; what the unit prints postpones a check;
//  - the current day: today's file kept open and switched when the PC's date changes.
//
// It pauses itself around every job the link runs: while a conversation holds the port, the
// presence check does not tick, and it starts again when the link is idle (unless the unit was
// lost meanwhile). No window stops or starts it.
//
// Everything it reports is a signal on its own thread; the conversations run on the link's.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/settings.h"
#include "base/status.h"
#include "events/eventline.h"

namespace kvr {

class EventStore;
class LiveReader;
class UnitLink;
class UnitState;

class UnitSupervisor : public QObject {
    Q_OBJECT
  public:
    // A lost unit is looked for again this often; the PC's date is looked at this often.
    static constexpr int kReconnectMs = 4000;
    static constexpr int kDayCheckMs = 4000;
    // The presence check's tick: a minute, the unit of the CHECK setting.
    static constexpr int kCheckTickMs = 60000;

    struct Timing {
        int checkTickMs = kCheckTickMs;
        int reconnectMs = kReconnectMs;
        int dayCheckMs = kDayCheckMs;
    };

    // `imp` gives the port, line settings and console language of every check (read at each
    // one: a detection may change them); `ticksPerCheck` the number of ticks between two
    // checks (0: no check); `now` the PC's clock; `state` what the windows observe (connected,
    // each live event), kept up to date here.
    UnitSupervisor(UnitLink& link, UnitState& state, std::shared_ptr<EventStore> store,
                   const Impostazioni& imp, std::function<int()> ticksPerCheck,
                   std::function<QDateTime()> now, Timing timing, QObject* parent = nullptr);
    ~UnitSupervisor() override;

    const std::shared_ptr<EventStore>& store() const { return store_; }

    // Opens today's file, starts following the PC's date and arms the live events with the
    // console's `activated` word (once; later calls only open today's file again).
    void openToday(const QByteArray& activated);
    // The console's activated word changed with its language.
    void setActivatedWord(const QByteArray& activated);

    // Looks for the unit now: found, it is connected and watched; not found, it is looked for
    // until it answers. For a program without anybody to ask (the capture service).
    void lookForUnit();
    // A detection of the windows found the unit (true) or did not (false): connected and
    // watched, or disconnected with nothing looking for it.
    void setConnected(bool on);
    bool connected() const { return connected_; }

    // The presence check.
    int countdown() const { return countdown_; }
    // The countdown starts again from the ticks between checks (the setting changed).
    void resetCountdown();
    bool checkRunning() const { return check_.isActive(); }
    int checkRemainingMs() const { return check_.remainingTime(); }
    // A conversation ended as if the unit were gone: the check runs at once (as soon as the
    // link is idle, when a conversation holds it), unless checks are off.
    void checkSoon();

    // Looking for a lost unit.
    bool reconnecting() const { return reconnect_.isActive(); }
    // Stops looking for a lost unit: disconnected until a new detection.
    void giveUp();

    // Ends: the timers stop, a line being received is let end and stored, the day files and the
    // port are closed; `done` runs afterwards. Nothing is reported after it.
    void stop(std::function<void()> done);

  public slots:
    // The timers' handlers, public for tests that run them without waiting.
    void checkTick();
    void reconnectTick();
    void dayTick();

  signals:
    // Connected or not; at every change, and at the first answer of lookForUnit().
    void connectionChanged(bool connected);
    // A presence check found the unit gone; it is being looked for.
    void unitLost();
    // A live event was stored (`added`: it was not in its day file yet) or could not be
    // (`stored` says why): the line as the unit printed it and the row made of it.
    void eventStored(const QByteArray& line, const kvr::EventRow& row, const kvr::Status& stored,
                     bool added);
    // The current day's file could not be opened: live events of that day cannot be stored.
    void dayFailed(const kvr::Status& status);

  private:
    void look(std::function<void(bool found)> then);
    void changeConnection(bool on);
    void lost();
    void startCheck();
    void linkBusy(bool busy);

    UnitLink& link_;
    UnitState& state_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<LiveReader> reader_;
    const Impostazioni& imp_;
    std::function<int()> ticksPerCheck_;
    std::function<QDateTime()> now_;
    Timing timing_;
    QTimer check_, reconnect_, day_;
    int countdown_ = 0;
    QString dayKey_;
    bool connected_ = false;
    bool reported_ = false;
    bool stopping_ = false;
    // The presence check was running when the link became busy: it starts again when idle.
    bool heldCheck_ = false;
    // A check was asked for while held: it runs as soon as the link is idle.
    bool dueAfterJob_ = false;
};

}  // namespace kvr
