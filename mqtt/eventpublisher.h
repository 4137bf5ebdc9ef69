#pragma once
// The publisher of the live events: each event the capture has committed to its day file is
// published to an MQTT broker (mqtt/eventmessage.h says what), never in the capture's way.
//
// It runs on a thread of its own, which drives libmosquitto itself (its socket beside a wake-up
// pipe in one poll), so that connecting, publishing, reading the day files and writing the
// marks never hold up the capture. What it publishes comes from the day files, not from the
// capture's memory: told that an event was stored, it reads the rows of that day file past
// what it has sent and publishes them in row order, at QoS 1. Each row the broker acknowledges
// moves the day file's mark (mqtt/publishmarks.h), so whatever was not acknowledged - the
// broker down or refusing, the program stopped - is published when the broker is back, from
// the marks, in order: days in date order, rows in the order stored. A row published again
// after a connection dropped before its acknowledgement carries the same event id.
//
// The days it follows: today's (from the end it had when publishing started, at the first
// start without marks, and from its start at midnight), every day still in the marks, and any
// other day the capture stores an event in (from that event on). A day is dropped from the
// marks once everything in it is acknowledged and it is no longer today, so a download into an
// old day file while the capture is stopped is not published as if it were live.
//
// A broker that cannot be reached or refuses is tried again with a growing pause (firstRetryMs,
// doubled up to lastRetryMs). Each change of the broker's state is reported once: a wrong
// password is told once, not at every attempt.

#include <QDate>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>

#include "base/paths.h"
#include "db/dbkey.h"
#include "events/eventline.h"
#include "mqtt/brokeraddress.h"
#include "mqtt/eventmessage.h"

namespace kvr {

struct PublisherSettings {
    BrokerAddress broker;
    // Sent to the broker with the user name of the URL, and nowhere else; empty: none.
    QByteArray password;
    // For mqtts: the CA certificates (PEM) the broker's certificate must be signed by; empty:
    // the system's CA store.
    QString caFile;
    PublishTopics topics;
    std::optional<Discovery> discovery;
    // The pause before the first new attempt after a failed one, doubled at each failure up to
    // the last; back to the first once connected.
    int firstRetryMs = 1000;
    int lastRetryMs = 30000;
    // A broker that has not answered a connection this long after it was asked is given up on
    // (and tried again).
    int connectTimeoutMs = 10000;
    int keepAliveSeconds = 30;
    // The PC's date, looked at about every second.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
};

struct PublisherReport {
    enum Kind {
        Connected,        // detail: the broker, as BrokerAddress::display() gives it
        Unreachable,      // no connection (after the start, or after Lost); detail: why
        LoginRefused,     // the broker refused the user name or the password
        Refused,          // the broker refused the connection otherwise; detail: why
        Lost,             // a connection dropped; detail: why
        MarksNotWritten,  // the marks file (file) could not be replaced; detail: why
        DayNotRead,       // a day file (file) could not be read; detail: why
    };
    Kind kind;
    QString detail;
    QString file;
};

class EventPublisher : public QObject {
    Q_OBJECT
  public:
    EventPublisher(PublisherSettings settings, AppPaths paths, DbKey key,
                   QObject* parent = nullptr);
    // Stops, with no time to flush, if still running.
    ~EventPublisher() override;

    // Reads the marks and starts the thread, which connects at once. Once.
    void start();

    // A live event was committed to its day file, which did not hold it before. Any thread.
    void eventStored(const EventRow& row);
    // The unit was found (true) or lost (false). Any thread.
    void unitConnected(bool on);

    // Publishes "offline" on the status topic, lets the broker acknowledge what is in flight for
    // up to `flushMs`, disconnects and writes the marks; returns when the thread has ended.
    void stop(int flushMs = 2000);

  signals:
    // A change of the broker's state, on this object's thread.
    void reported(const kvr::PublisherReport& report);

  private:
    class Worker;
    std::unique_ptr<Worker> worker_;
};

}  // namespace kvr
