// The live events published to a real Mosquitto broker: by the publisher over day files the
// test stores into as the capture does (committed first, then told), and by kvr220-cli capture
// with the simulated unit.

#include <signal.h>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include "base/lingua.h"
#include "base/routines.h"
#include "db/database.h"
#include "events/eventstore.h"
#include "mqtt/eventpublisher.h"
#include "mqtt/publishmarks.h"
#include "support/cliprogram.h"
#include "support/eventfiles.h"
#include "support/mqttbroker.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

using test::MqttBroker;
using test::MqttMessage;
using test::MqttSubscriber;

QJsonObject json(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object();
}

// The ids of event messages, in the order received.
QStringList idsOf(const QList<MqttMessage>& messages) {
    QStringList ids;
    for (const MqttMessage& m : messages) ids << json(m.payload).value("id").toString();
    return ids;
}

// Runs the test's event loop (the publisher's reports come through it) until `done` or `ms`.
bool processUntil(const std::function<bool()>& done, int ms) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class PublisherEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        ASSERT_TRUE(broker->running());
    }

    PublisherSettings settings(const QString& url) const {
        PublisherSettings s;
        BrokerUrlProblem problem;
        s.broker = *parseBrokerUrl(url, &problem);
        s.topics.root = kRoot;
        s.firstRetryMs = 100;
        s.lastRetryMs = 400;
        s.today = [] { return kToday; };
        return s;
    }

    std::unique_ptr<EventPublisher> publisher(PublisherSettings s) {
        auto p = std::make_unique<EventPublisher>(std::move(s), dir.paths(), key);
        QObject::connect(p.get(), &EventPublisher::reported, p.get(),
                         [this](const PublisherReport& r) { reports.append(r); });
        return p;
    }
    std::unique_ptr<EventPublisher> publisher() { return publisher(settings(broker->url())); }

    int reportsOf(PublisherReport::Kind kind) const {
        return int(std::count_if(reports.begin(), reports.end(),
                                 [kind](const PublisherReport& r) { return r.kind == kind; }));
    }

    // Event `n` of the day `date`: users 0001, 0002... on channels A to D, every fifth one not
    // activated and every seventh a disabled code.
    static EventRow event(int n, const QDate& date = kToday) {
        const QString data = date.toString(QStringLiteral("dd/MM/yyyy"));
        EventRow row{QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')), data,
                     QTime(10, 0).addSecs(n).toString(QStringLiteral("hh:mm:ss")),
                     QStringLiteral(" "), QString(QChar(u'A' + n % 4)),
                     n % 5 == 0 ? QStringLiteral("X") : QStringLiteral(" "), DataOrdinabile(data)};
        if (n % 7 == 0) {
            row.AbUte = QStringLiteral("X");
            row.Canale.clear();
            row.AbCh.clear();
        }
        return row;
    }

    // What the capture does with a live event: commit it, then tell the publisher.
    void store(EventPublisher& p, const EventRow& row) {
        bool added = false;
        ASSERT_TRUE(events.append(row, &added));
        ASSERT_TRUE(added);
        p.eventStored(row);
    }

    PublishMarks marks() const {
        return parsePublishMarks(dir.readFile(kPublishMarks));
    }

    static inline const QString kRoot = QStringLiteral("kvr220/test");
    static inline const QDate kToday{2026, 5, 12};
    const QString eventTopic = kRoot + QStringLiteral("/event");
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::TempProgramDir dir;
    EventStore events{dir.paths(), key};
    std::unique_ptr<MqttBroker> broker = std::make_unique<MqttBroker>();
    QList<PublisherReport> reports;
};

TEST_F(PublisherEndToEnd, TwentyLiveEventsArriveInOrderWithTheirFields) {
    const QHash<QString, std::pair<QByteArray, QByteArray>> names = {
        {"0003", {"Rossi", "Mario"}}, {"0014", {"Lefèvre", "Zoé"}}};
    for (auto it = names.begin(); it != names.end(); ++it)
        ASSERT_TRUE(test::addUser(dir.paths(), key, it.key(), QString::fromUtf8(it->first),
                                  QString::fromUtf8(it->second)));
    MqttSubscriber subscriber(broker->port(), kRoot + QStringLiteral("/#"));
    ASSERT_TRUE(subscriber.ok());
    auto p = publisher();
    p->start();
    p->unitConnected(true);
    ASSERT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Connected) == 1; }, 5000));
    std::vector<EventRow> rows;
    for (int n = 1; n <= 20; ++n) {
        rows.push_back(event(n));
        store(*p, rows.back());
    }
    ASSERT_TRUE(subscriber.waitForCount(eventTopic, 20, 10000));
    const QList<MqttMessage> received = subscriber.on(eventTopic);
    ASSERT_EQ(received.size(), 20);
    QSet<QString> types;
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const EventRow& r = rows[std::size_t(i)];
        const auto [surname, name] = names.value(r.NumUte);
        EXPECT_EQ(received[i].payload, eventMessage(kRoot, r, surname, name));
        const QJsonObject o = json(received[i].payload);
        EXPECT_EQ(o.value("id").toString(), eventId(kRoot, r));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^2026-05-12T10:00:%1[+-]\\d\\d:\\d\\d$")
                                           .arg(i + 1, 2, 10, QLatin1Char('0')))
                        .match(o.value("date").toString())
                        .hasMatch())
            << o.value("date").toString().toStdString();
        types.insert(o.value("event_type").toString());
    }
    EXPECT_EQ(json(received[2].payload).value("surname").toString(), QStringLiteral("Rossi"));
    EXPECT_EQ(json(received[13].payload).value("name").toString(), QStringLiteral("Zoé"));
    EXPECT_EQ(types.size(), 3);
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/status")).value(0).payload, "online");
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/unit")).value(0).payload, "connected");
    p->unitConnected(false);
    ASSERT_TRUE(subscriber.waitForCount(kRoot + QStringLiteral("/unit"), 2, 5000));
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/unit")).value(1).payload, "lost");

    // A clean stop says "offline" and leaves every event marked as published.
    p->stop();
    ASSERT_TRUE(subscriber.waitForCount(kRoot + QStringLiteral("/status"), 2, 5000));
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/status")).value(1).payload, "offline");
    EXPECT_EQ(marks(), (PublishMarks{{kToday, 20}}));
    // A subscriber that comes later finds the states kept by the broker.
    MqttSubscriber late(broker->port(), kRoot + QStringLiteral("/+"));
    ASSERT_TRUE(late.waitForCount(kRoot + QStringLiteral("/unit"), 1, 5000));
    ASSERT_TRUE(late.waitForCount(kRoot + QStringLiteral("/status"), 1, 5000));
    EXPECT_TRUE(late.on(kRoot + QStringLiteral("/unit")).value(0).retained);
    EXPECT_EQ(late.on(kRoot + QStringLiteral("/status")).value(0).payload, "offline");
    EXPECT_TRUE(late.on(eventTopic).isEmpty());
    EXPECT_EQ(reportsOf(PublisherReport::Connected), 1);
    EXPECT_EQ(reports.size(), 1);
}

// The broker dies in the middle of a stream, with events sent and not yet acknowledged, and
// comes back: every event arrives, in the order stored; one published again (its
// acknowledgement lost with the connection) has the id and the text it had.
TEST_F(PublisherEndToEnd, BrokerDeadMidStreamLosesNothing) {
    MqttSubscriber subscriber(broker->port(), eventTopic);
    ASSERT_TRUE(subscriber.ok());
    // Back a while after the subscriber (which tries every second), so that it does not miss
    // what is published on the new connection.
    PublisherSettings s = settings(broker->url());
    s.firstRetryMs = s.lastRetryMs = 2000;
    auto p = publisher(s);
    p->start();
    ASSERT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Connected) == 1; }, 5000));
    QStringList stored;
    int n = 0;
    const auto storeSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const EventRow row = event(++n);
            stored << eventId(kRoot, row);
            store(*p, row);
        }
    };
    storeSome(10);
    ASSERT_TRUE(subscriber.waitForCount(eventTopic, 10, 10000));
    broker->pause();
    storeSome(5);  // sent, never acknowledged
    QThread::msleep(200);
    broker->kill();
    ASSERT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Lost) == 1; }, 5000));
    storeSome(10);
    ASSERT_TRUE(broker->start());
    storeSome(5);
    ASSERT_TRUE(subscriber.waitFor(
        [&](const QList<MqttMessage>& all) {
            const QStringList ids = idsOf(all);
            return QSet<QString>(ids.begin(), ids.end()).size() == stored.size();
        },
        20000))
        << idsOf(subscriber.messages()).join(u' ').toStdString();
    ASSERT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Connected) == 2; }, 5000));

    QStringList firstSeen;
    QHash<QString, QByteArray> payloads;
    for (const MqttMessage& m : subscriber.on(eventTopic)) {
        const QString id = json(m.payload).value("id").toString();
        if (payloads.contains(id)) {
            EXPECT_EQ(m.payload, payloads[id]) << "a repeat differs: " << id.toStdString();
            continue;
        }
        payloads.insert(id, m.payload);
        firstSeen << id;
    }
    EXPECT_EQ(firstSeen, stored);
    // The outage is told once (the loss), not at every attempt to reach the broker again.
    EXPECT_EQ(reportsOf(PublisherReport::Unreachable), 0);
    p->stop();
    EXPECT_EQ(marks(), (PublishMarks{{kToday, 30}}));
}

// The service restarted while the broker was down: what was stored meanwhile is published from
// the marks when the broker is back, days in date order; what the day file held before
// publishing was first turned on is not published.
TEST_F(PublisherEndToEnd, MarksCarryTheBacklogOverARestart) {
    ASSERT_TRUE(test::writeDay(dir.paths(), key, kToday.toString(QStringLiteral("dd/MM/yyyy")),
                               {{"0901", "08:00:00"}, {"0902", "08:00:01"}, {"0903", "08:00:02"}}));
    broker->stop();
    QStringList stored;
    {
        auto first = publisher();
        first->start();
        for (int n = 1; n <= 4; ++n) {
            store(*first, event(n));
            stored << eventId(kRoot, event(n));
        }
        // A unit whose clock is behind the PC's: yesterday's file gets an event, and is
        // followed from it on; it comes first, being the earlier day.
        const EventRow late = event(5, kToday.addDays(-1));
        store(*first, late);
        stored.prepend(eventId(kRoot, late));
        first->stop(0);
    }
    EXPECT_EQ(marks(), (PublishMarks{{kToday.addDays(-1), 0}, {kToday, 3}}));

    ASSERT_TRUE(broker->start());
    MqttSubscriber subscriber(broker->port(), eventTopic);
    ASSERT_TRUE(subscriber.ok());
    auto second = publisher();
    second->start();
    ASSERT_TRUE(subscriber.waitForCount(eventTopic, 5, 10000));
    QThread::msleep(200);  // nothing more comes
    EXPECT_EQ(idsOf(subscriber.on(eventTopic)), stored);
    second->stop();
    // Yesterday, all published, is no longer followed.
    EXPECT_EQ(marks(), (PublishMarks{{kToday, 7}}));
}

TEST_F(PublisherEndToEnd, ALoginRefusedIsToldOnceAndTriedAgain) {
    MqttBroker guarded(QStringLiteral("kvr"), QStringLiteral("right-pw"));
    ASSERT_TRUE(guarded.running());
    const struct {
        const char* name;
        const char* user;
        QByteArray password;
        bool connects;
    } cases[] = {
        {"the right password", "kvr", "right-pw", true},
        {"a wrong password", "kvr", "wrong-pw", false},
        {"no password", "kvr", "", false},
        {"no user", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        PublisherSettings s = settings(guarded.url(QString::fromLatin1(c.user)));
        s.password = c.password;
        auto p = publisher(s);
        p->start();
        if (c.connects) {
            EXPECT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Connected) == 1; },
                                     5000));
        } else {
            // Attempts at 0, 100, 300 and 700 ms: several refusals, one report.
            processUntil([] { return false; }, 1000);
            EXPECT_EQ(reportsOf(PublisherReport::LoginRefused), 1);
        }
        p->stop(0);
        EXPECT_EQ(reports.size(), 1);
    }
}

// mqtts://: the broker's certificate is checked, against the CA given or the system's store.
TEST_F(PublisherEndToEnd, TlsChecksTheBrokersCertificate) {
    MqttBroker secure({}, {}, true);
    ASSERT_TRUE(secure.running());
    ASSERT_NE(secure.tlsPort(), 0) << "the test's certificates could not be made";
    MqttSubscriber subscriber(secure.port(), eventTopic);
    ASSERT_TRUE(subscriber.ok());
    // By address: the broker listens on 127.0.0.1 only, and "localhost" may name ::1 first
    // (as Debian's hosts file does), where nothing answers. The certificate names the address.
    const QString url = QStringLiteral("mqtts://127.0.0.1:") + QString::number(secure.tlsPort());
    const struct {
        const char* name;
        QString caFile;
        PublisherReport::Kind outcome;
    } cases[] = {
        {"the site's CA", secure.caFile(), PublisherReport::Connected},
        {"the system's CA store, which does not know the site's", {},
         PublisherReport::Unreachable},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        PublisherSettings s = settings(url);
        s.caFile = c.caFile;
        auto p = publisher(s);
        p->start();
        ASSERT_TRUE(processUntil([&] { return !reports.isEmpty(); }, 5000));
        EXPECT_EQ(reports[0].kind, c.outcome) << reports[0].detail.toStdString();
        store(*p, event(++n));
        if (c.outcome == PublisherReport::Connected) {
            EXPECT_TRUE(subscriber.waitForCount(eventTopic, n, 5000));
        }
        p->stop(0);
    }
    EXPECT_EQ(subscriber.on(eventTopic).size(), 1);
}

// Marks that cannot be written are told once; the events are published all the same.
TEST_F(PublisherEndToEnd, MarksThatCannotBeWrittenAreToldOnce) {
    QDir().mkpath(dir.path(kPublishMarks));  // a folder in the file's place
    MqttSubscriber subscriber(broker->port(), eventTopic);
    ASSERT_TRUE(subscriber.ok());
    auto p = publisher();
    p->start();
    for (int n = 1; n <= 3; ++n) {
        store(*p, event(n));
        QThread::msleep(250);  // a write of the marks after each
    }
    ASSERT_TRUE(subscriber.waitForCount(eventTopic, 3, 5000));
    p->stop();
    processUntil([&] { return reports.size() >= 2; }, 2000);
    ASSERT_EQ(reportsOf(PublisherReport::MarksNotWritten), 1);
    EXPECT_EQ(reportsOf(PublisherReport::Connected), 1);
    const auto failure = std::find_if(reports.begin(), reports.end(), [](const PublisherReport& r) {
        return r.kind == PublisherReport::MarksNotWritten;
    });
    EXPECT_EQ(failure->file, dir.path(kPublishMarks));
}

// What Home Assistant's MQTT discovery reads: the keys its binary sensor and event entity
// document, the required ones present, the states and event types the entities are told of
// being those published, one device for both.
TEST_F(PublisherEndToEnd, DiscoveryAnnouncesTheUnitAsHomeAssistantReadsIt) {
    const QSet<QString> common = {
        "availability", "availability_mode", "availability_template", "availability_topic",
        "device", "device_class", "enabled_by_default", "encoding", "entity_category", "icon",
        "json_attributes_template", "json_attributes_topic", "name", "object_id",
        "payload_available", "payload_not_available", "qos", "state_topic", "unique_id",
        "value_template"};
    const QHash<QString, QSet<QString>> documented = {
        {"binary_sensor", common + QSet<QString>{"expire_after", "force_update", "off_delay",
                                                 "payload_off", "payload_on"}},
        {"event", common + QSet<QString>{"event_types"}}};
    const QHash<QString, QStringList> required = {{"binary_sensor", {"state_topic"}},
                                                  {"event", {"state_topic", "event_types"}}};
    const QSet<QString> deviceKeys = {"configuration_url", "connections", "hw_version",
                                      "identifiers", "manufacturer", "model", "name",
                                      "suggested_area", "sw_version", "via_device"};
    const QSet<QString> availabilityKeys = {"topic", "payload_available", "payload_not_available",
                                            "value_template"};

    PublisherSettings s = settings(broker->url());
    s.discovery = Discovery{QStringLiteral("homeassistant"), QStringLiteral("KVR220 test"),
                            QStringLiteral("Connection"), QStringLiteral("Events")};
    auto p = publisher(s);
    p->start();
    p->unitConnected(true);
    ASSERT_TRUE(processUntil([&] { return reportsOf(PublisherReport::Connected) == 1; }, 5000));
    MqttSubscriber subscriber(broker->port(), QStringLiteral("#"));
    ASSERT_TRUE(subscriber.waitFor(
        [](const QList<MqttMessage>& all) {
            return std::count_if(all.begin(), all.end(), [](const MqttMessage& m) {
                       return m.topic.startsWith(QLatin1String("homeassistant/"));
                   }) == 2;
        },
        5000));
    store(*p, event(2));
    ASSERT_TRUE(subscriber.waitForCount(eventTopic, 1, 5000));

    const QRegularExpression topicShape(
        QStringLiteral("^homeassistant/(binary_sensor|event)/([a-zA-Z0-9_-]+)/config$"));
    QSet<QString> devices, uniqueIds;
    QHash<QString, QJsonObject> entities;
    const QList<MqttMessage> all = subscriber.messages();
    for (const MqttMessage& m : all) {
        const QRegularExpressionMatch match = topicShape.match(m.topic);
        if (!m.topic.startsWith(QLatin1String("homeassistant/"))) continue;
        SCOPED_TRACE(m.topic.toStdString());
        ASSERT_TRUE(match.hasMatch());
        EXPECT_TRUE(m.retained);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(m.payload, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        const QString component = match.captured(1);
        for (const QString& k : o.keys()) EXPECT_TRUE(documented[component].contains(k)) << k.toStdString();
        for (const QString& k : required[component]) EXPECT_TRUE(o.contains(k)) << k.toStdString();
        EXPECT_EQ(o.value("unique_id").toString(), match.captured(2));
        uniqueIds.insert(o.value("unique_id").toString());
        const QJsonObject device = o.value("device").toObject();
        for (const QString& k : device.keys()) EXPECT_TRUE(deviceKeys.contains(k)) << k.toStdString();
        ASSERT_FALSE(device.value("identifiers").toArray().isEmpty());
        devices.insert(QJsonDocument(device).toJson());
        for (const QJsonValue& a : o.value("availability").toArray()) {
            for (const QString& k : a.toObject().keys())
                EXPECT_TRUE(availabilityKeys.contains(k)) << k.toStdString();
            EXPECT_EQ(a.toObject().value("topic").toString(), kRoot + QStringLiteral("/status"));
        }
        entities.insert(component, o);
    }
    ASSERT_EQ(entities.size(), 2);
    EXPECT_EQ(devices.size(), 1);
    EXPECT_EQ(uniqueIds.size(), 2);

    const QJsonObject connection = entities["binary_sensor"];
    EXPECT_EQ(connection.value("device_class").toString(), QStringLiteral("connectivity"));
    const QList<MqttMessage> unit = subscriber.on(connection.value("state_topic").toString());
    ASSERT_EQ(unit.size(), 1);
    EXPECT_EQ(unit[0].payload, connection.value("payload_on").toString().toUtf8());
    const QJsonObject availability = connection.value("availability").toArray()[0].toObject();
    EXPECT_EQ(subscriber.on(availability.value("topic").toString()).value(0).payload,
              availability.value("payload_available").toString().toUtf8());

    const QJsonObject eventsEntity = entities["event"];
    EXPECT_EQ(eventsEntity.value("state_topic").toString(), eventTopic);
    const QJsonArray types = eventsEntity.value("event_types").toArray();
    for (const MqttMessage& m : subscriber.on(eventTopic))
        EXPECT_TRUE(types.contains(json(m.payload).value("event_type")));
    p->stop();
}

// kvr220-cli capture with the simulated unit and a broker that wants a password.
class CapturePublishing : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(broker.running());
        dir.writeFile(kPorte, "COM1=" + link().toLocal8Bit() + "\r\n");
        dir.writeFile(kImpostazioni,
                      "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\n"
                      "NUMEVOD=25\r\nPRN=-1\r\n");
        sim = std::make_unique<test::SimProgram>(
            QStringList{"--language", "1", "--link", link()});
        ASSERT_TRUE(sim->ok());
    }

    QString link() const { return dir.path(u"\\tty"); }

    std::unique_ptr<test::CliProgram> capture(const QByteArray& password,
                                              const QStringList& options = {}) {
        return std::make_unique<test::CliProgram>(
            QStringList{"--folder", dir.paths().programDir(), "--trace", trace, "capture",
                        "--mqtt", broker.url("kvr"), "--mqtt-topic", kRoot} +
                options,
            QStringList{QStringLiteral("KVR220_MQTT_PASSWORD=") + QString::fromUtf8(password)});
    }

    // The users of today's day file, in the order stored.
    QStringList usersStored() const {
        return test::usersStored(dir.paths(), key, QDate::currentDate());
    }

    static inline const QString kRoot = QStringLiteral("kvr220/gate");
    static inline const QByteArray kPassword = "s3cret-broker-pw";
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    test::TempProgramDir dir;
    QString trace = dir.path(u"\\wire.trace");
    MqttBroker broker{QStringLiteral("kvr"), QString::fromUtf8(kPassword)};
    std::unique_ptr<test::SimProgram> sim;
};

TEST_F(CapturePublishing, PublishesWhatItStoresAndItsWillTellsOfItsDeath) {
    ASSERT_TRUE(test::addUser(dir.paths(), key, "0007", "Bianchi", "Anna"));
    MqttSubscriber subscriber(broker.port(), kRoot + QStringLiteral("/#"), QStringLiteral("kvr"),
                              QString::fromUtf8(kPassword));
    ASSERT_TRUE(subscriber.ok());
    auto cli = capture(kPassword, {"--mqtt-discovery"});
    ASSERT_TRUE(cli->waitForOutput("KVR220: ON", 15000)) << cli->output().data();
    ASSERT_TRUE(cli->waitForOutput(L(u"MQTT: collegato al broker ").toUtf8(), 10000));
    sim->command("event 0007 B 1");
    ASSERT_TRUE(subscriber.waitForCount(kRoot + QStringLiteral("/event"), 1, 10000));
    const QJsonObject event = json(subscriber.on(kRoot + QStringLiteral("/event"))[0].payload);
    EXPECT_EQ(event.value("user").toString(), QStringLiteral("0007"));
    EXPECT_EQ(event.value("surname").toString(), QStringLiteral("Bianchi"));
    EXPECT_EQ(event.value("channel").toString(), QStringLiteral("B"));
    EXPECT_EQ(event.value("event_type").toString(), QStringLiteral("activated"));
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/unit")).value(0).payload, "connected");
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/status")).value(0).payload, "online");
    MqttSubscriber discovery(broker.port(), QStringLiteral("homeassistant/#"),
                             QStringLiteral("kvr"), QString::fromUtf8(kPassword));
    EXPECT_TRUE(discovery.waitFor([](const QList<MqttMessage>& m) { return m.size() == 2; },
                                  5000));

    // Killed, it cannot say goodbye: the broker says it, with the will.
    const test::CliProgram::Result r = cli->stop(SIGKILL);
    ASSERT_TRUE(subscriber.waitForCount(kRoot + QStringLiteral("/status"), 2, 10000));
    EXPECT_EQ(subscriber.on(kRoot + QStringLiteral("/status")).value(1).payload, "offline");
    // The password went to the broker and nowhere else.
    QFile wire(trace);
    ASSERT_TRUE(wire.open(QIODevice::ReadOnly));
    for (const QByteArray& where : {r.out, r.err, wire.readAll()})
        EXPECT_FALSE(where.contains(kPassword));
}

TEST_F(CapturePublishing, AWrongPasswordIsToldOnceAndCaptureGoesOn) {
    auto cli = capture("not-the-password");
    ASSERT_TRUE(cli->waitForOutput("KVR220: ON", 15000)) << cli->output().data();
    sim->command("event 0001 A 1");
    sim->command("event 0002 C 0");
    ASSERT_TRUE(cli->waitForOutput("UTENTE #0002", 10000));
    // Attempts at the start, after one second and after three more: three refusals.
    QThread::msleep(3500);
    const test::CliProgram::Result r = cli->terminate();
    EXPECT_EQ(r.exitCode, 0);
    const QByteArray refused =
        L(u"MQTT: il broker ha rifiutato il nome utente o la password; nuovi tentativi a intervalli crescenti.")
            .toUtf8();
    EXPECT_EQ(r.err.count(refused), 1) << r.err.toStdString();
    EXPECT_EQ(usersStored(), (QStringList{"0001", "0002"}));
    // Nothing was published: both wait in the day file past the mark.
    EXPECT_EQ(parsePublishMarks(dir.readFile(kPublishMarks)).at(QDate::currentDate()), 0);
}

// Mistakes on the command line are told before anything starts, and never repeat a password.
TEST_F(CapturePublishing, BadPublishingOptionsAreBadUsage) {
    const struct {
        const char* name;
        QStringList args;
        QStringList env;
        QString error;
    } cases[] = {
        {"a password in the URL", {"--mqtt", "mqtt://kvr:s3cret-broker-pw@127.0.0.1"}, {},
         L(u"La password del broker MQTT non va scritta nell'indirizzo, che si vede nell'elenco dei processi: usare la variabile KVR220_MQTT_PASSWORD o --mqtt-password-file.")},
        {"not an MQTT URL", {"--mqtt", "http://127.0.0.1"}, {},
         L(u"Indirizzo del broker MQTT non valido (mqtt://[utente@]host[:porta] oppure mqtts://...): ") +
             QStringLiteral("http://127.0.0.1")},
        {"a topic without --mqtt", {"--mqtt-topic", "kvr220/x"}, {},
         L(u"L'opzione vale solo insieme a --mqtt: ") + QStringLiteral("--mqtt-topic")},
        {"a wildcard in the topic", {"--mqtt", "mqtt://127.0.0.1", "--mqtt-topic", "kvr220/#"}, {},
         L(u"Valore non valido per l'opzione ") + QStringLiteral("--mqtt-topic: kvr220/#")},
        {"a discovery prefix with an empty level",
         {"--mqtt", "mqtt://127.0.0.1", "--mqtt-discovery=home//assistant"}, {},
         L(u"Valore non valido per l'opzione ") +
             QStringLiteral("--mqtt-discovery: home//assistant")},
        {"a CA file for plain MQTT", {"--mqtt", "mqtt://127.0.0.1", "--mqtt-ca", "/etc/hosts"}, {},
         L(u"L'opzione --mqtt-ca vale solo per un broker mqtts://.")},
        {"a password without a user",
         {"--mqtt", "mqtt://127.0.0.1"},
         {"KVR220_MQTT_PASSWORD=s3cret-broker-pw"},
         L(u"Per la password del broker MQTT serve un nome utente nell'indirizzo (mqtt://utente@host).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::CliProgram::Result r = test::CliProgram::run(
            QStringList{"--folder", dir.paths().programDir(), "capture"} + c.args, c.env);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(QString::fromUtf8(r.err).split(u'\n').value(0), c.error);
        EXPECT_FALSE(r.err.contains(kPassword));
    }
    const test::CliProgram::Result help =
        test::CliProgram::run({"--folder", dir.paths().programDir(), "capture", "--help"});
    EXPECT_TRUE(help.out.contains("--mqtt-discovery[=PREFIX]")) << help.out.toStdString();
}

}  // namespace
}  // namespace kvr
