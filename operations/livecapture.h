#pragma once
// The live capture without a window: the unit is looked for on the configured port, every event
// it prints is stored in today's day file as soon as its line has arrived, a presence check
// runs every CHECK minutes, a lost unit is looked for again every four seconds until it answers,
// and at midnight the next day's file is opened. The same path the main window drives with its
// own timers and windows (armLiveEvents, chkConKVR, EventStore), for a program nobody watches.
//
// Everything is reported through callbacks on the thread of the capture object; the conversations
// run on the link's thread.

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "base/settings.h"
#include "base/status.h"

namespace kvr {

class EventStore;
class LiveReader;
class UnitLink;

struct CaptureTiming {
    // The presence check: one tick, and how many ticks between two checks (0: no check). The
    // CHECK setting gives ticks of a minute.
    int checkTickMs = 60000;
    int checkTicks = 60;
    // A lost unit is looked for again this often.
    int reconnectMs = 4000;
    // How often the PC's date is looked at for the switch to the next day's file.
    int dayCheckMs = 4000;
};

struct CaptureReports {
    // An event line was stored in the day file (or could not be: `stored` says why).
    std::function<void(const QByteArray& line, const QString& numUte, const Status& stored)>
        eventStored;
    // The unit was found (true) or lost (false); reported at the first detection and at each
    // change after it.
    std::function<void(bool connected)> connection;
    // A day file could not be opened; live events of that day cannot be stored.
    std::function<void(const Status& status)> dayFailed;
};

class LiveCapture : public QObject {
    Q_OBJECT
  public:
    // `imp` gives the port, line settings and console language; `activated` is the console's
    // activated word; `now` is the PC's clock.
    LiveCapture(UnitLink& link, std::shared_ptr<EventStore> store, const Impostazioni& imp,
                QByteArray activated, std::function<QDateTime()> now, CaptureTiming timing,
                CaptureReports reports, QObject* parent = nullptr);
    ~LiveCapture() override;

    // Opens today's file, arms the live-event path and looks for the unit.
    void start();
    // Ends the capture: the timers stop, a line being received is let end and stored, the day
    // file and the port are closed; `done` runs afterwards. Nothing is reported after it.
    void stop(std::function<void()> done);

    bool connected() const { return connected_; }

  public slots:
    // The timers' handlers, public for tests that run them without waiting.
    void checkTick();
    void reconnectTick();
    void dayTick();

  private:
    void look(std::function<void(bool found)> then);
    void setConnected(bool on);
    void lost();
    void startCheck();

    UnitLink& link_;
    std::shared_ptr<EventStore> store_;
    std::shared_ptr<LiveReader> reader_;
    Impostazioni imp_;
    QByteArray activated_;
    std::function<QDateTime()> now_;
    CaptureTiming timing_;
    CaptureReports reports_;
    QTimer check_, reconnect_, day_;
    int countdown_ = 0;
    QString dayKey_;
    bool connected_ = false;
    bool reported_ = false;
    bool stopping_ = false;
};

}  // namespace kvr
