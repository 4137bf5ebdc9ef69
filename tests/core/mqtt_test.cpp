// What the capture publishes over MQTT, without a broker: the broker's URL and the topic roots,
// the JSON of an event, the marks of how far publishing got.

#include <gtest/gtest.h>
#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

#include "mqtt/brokeraddress.h"
#include "mqtt/eventmessage.h"
#include "mqtt/publishmarks.h"

namespace kvr {
namespace {

TEST(MqttTest, BrokerUrlsAreReadOrRefused) {
    const struct {
        const char* url;
        BrokerUrlProblem problem;
        bool tls;
        const char* host;
        int port;
        const char* user;
    } cases[] = {
        {"mqtt://broker.lan", BrokerUrlProblem::None, false, "broker.lan", 1883, ""},
        {"mqtts://broker.lan", BrokerUrlProblem::None, true, "broker.lan", 8883, ""},
        {"mqtt://kvr@10.0.0.5:1884/", BrokerUrlProblem::None, false, "10.0.0.5", 1884, "kvr"},
        {"mqtts://site%40office@broker.lan:8884", BrokerUrlProblem::None, true, "broker.lan",
         8884, "site@office"},
        {"mqtt://[::1]:1883", BrokerUrlProblem::None, false, "::1", 1883, ""},
        {"mqtt://kvr:secret@broker.lan", BrokerUrlProblem::PasswordInUrl, false, "", 0, ""},
        {"mqtts://kvr:secret@", BrokerUrlProblem::PasswordInUrl, false, "", 0, ""},
        {"http://broker.lan", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"broker.lan:1883", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"mqtt://", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"mqtt://broker.lan:0", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"mqtt://broker.lan:70000", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"mqtt://broker.lan/kvr220", BrokerUrlProblem::Invalid, false, "", 0, ""},
        {"mqtt://broker.lan?tls=1", BrokerUrlProblem::Invalid, false, "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        BrokerUrlProblem problem = BrokerUrlProblem::None;
        const std::optional<BrokerAddress> a = parseBrokerUrl(QString::fromUtf8(c.url), &problem);
        EXPECT_EQ(problem, c.problem);
        ASSERT_EQ(a.has_value(), c.problem == BrokerUrlProblem::None);
        if (!a) continue;
        EXPECT_EQ(a->tls, c.tls);
        EXPECT_EQ(a->host, QLatin1String(c.host));
        EXPECT_EQ(a->port, c.port);
        EXPECT_EQ(a->user, QString::fromUtf8(c.user));
        // The log's form reads back as the same broker.
        const std::optional<BrokerAddress> again = parseBrokerUrl(a->display(), &problem);
        ASSERT_TRUE(again) << a->display().toStdString();
        EXPECT_EQ(again->host, a->host);
        EXPECT_EQ(again->port, a->port);
        EXPECT_EQ(again->user, a->user);
    }
}

TEST(MqttTest, TopicRootsHaveNoWildcardsNorEmptyLevels) {
    for (const char* good : {"kvr220/office", "kvr220", "homeassistant", "site/gate 1/kvr"})
        EXPECT_TRUE(isTopicRoot(QString::fromUtf8(good))) << good;
    for (const char* bad : {"", "/kvr220", "kvr220/", "kvr220//office", "kvr220/+", "kvr220/#"})
        EXPECT_FALSE(isTopicRoot(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(isTopicRoot(QStringLiteral("kvr220/") + defaultUnitName()));
    EXPECT_EQ(identifierOf(QStringLiteral("kvr220/office pc.lan")),
              QStringLiteral("kvr220_office_pc_lan"));
}

EventRow row(const char* user, const char* date, const char* time, const char* abUte,
             const char* channel, const char* abCh) {
    const QString data = QString::fromLatin1(date);
    return {QString::fromLatin1(user), data,
            QString::fromLatin1(time), QString::fromLatin1(abUte),
            QString::fromLatin1(channel), QString::fromLatin1(abCh),
            data.mid(6, 4) + data.mid(3, 2) + data.left(2)};
}

TEST(MqttTest, AnEventMessageCarriesItsFields) {
    const QTimeZone rome("Europe/Rome");
    const QTimeZone newYork("America/New_York");
    ASSERT_TRUE(rome.isValid() && newYork.isValid()) << "the system's time zone data";
    const struct {
        const char* name;
        EventRow row;
        QTimeZone zone;
        const char* type;
        const char* date;
        QJsonValue channel;
        bool enabled, activated;
        const char* id;
    } cases[] = {
        {"activated, Rome in summer", row("0007", "12/05/2026", "14:23:45", " ", "B", " "), rome,
         "activated", "2026-05-12T14:23:45+02:00", QStringLiteral("B"), true, true,
         "kvr220/office/20260512T142345/0007/B/11"},
        {"not activated, Rome in winter", row("0007", "12/01/2026", "08:00:01", " ", "D", "X"),
         rome, "not_activated", "2026-01-12T08:00:01+01:00", QStringLiteral("D"), true, false,
         "kvr220/office/20260112T080001/0007/D/10"},
        {"disabled user, New York", row("0042", "31/12/2026", "23:59:59", "X", "", ""), newYork,
         "user_disabled", "2026-12-31T23:59:59-05:00", QJsonValue(QJsonValue::Null), false,
         false, "kvr220/office/20261231T235959/0042/-/0-"},
        {"UTC", row("0001", "01/07/2026", "00:00:00", " ", "A", " "), QTimeZone::utc(),
         "activated", "2026-07-01T00:00:00+00:00", QStringLiteral("A"), true, true,
         "kvr220/office/20260701T000000/0001/A/11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray json =
            eventMessage(QStringLiteral("kvr220/office"), c.row, "Rossi ", "Mario", c.zone);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(json, &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
        EXPECT_EQ(o.value("event_type").toString(), QLatin1String(c.type));
        EXPECT_TRUE(eventTypes().contains(o.value("event_type").toString()));
        EXPECT_EQ(o.value("date").toString(), QLatin1String(c.date));
        EXPECT_EQ(o.value("user").toString(), c.row.NumUte);
        EXPECT_EQ(o.value("surname").toString(), QStringLiteral("Rossi"));
        EXPECT_EQ(o.value("name").toString(), QStringLiteral("Mario"));
        EXPECT_EQ(o.value("channel"), c.channel);
        EXPECT_EQ(o.value("user_enabled").toBool(!c.enabled), c.enabled);
        EXPECT_EQ(o.value("channel_activated").toBool(!c.activated), c.activated);
        EXPECT_EQ(o.value("id").toString(), QLatin1String(c.id));
    }
}

// Two events of one second that differ in a channel or a flag are two events of the day file
// (the one-event rule), so they must not share an id; the same event always has the same one.
TEST(MqttTest, EventIdsFollowTheOneEventRule) {
    const QString root = QStringLiteral("kvr220/office");
    const std::vector<EventRow> rows = {
        row("0007", "12/05/2026", "14:23:45", " ", "B", " "),
        row("0007", "12/05/2026", "14:23:45", " ", "B", "X"),
        row("0007", "12/05/2026", "14:23:45", "X", "", ""),
        row("0007", "12/05/2026", "14:23:45", " ", "C", " "),
        row("0008", "12/05/2026", "14:23:45", " ", "B", " "),
        row("0007", "12/05/2026", "14:23:46", " ", "B", " "),
        row("0007", "13/05/2026", "14:23:45", " ", "B", " "),
        row("0007", "12/05/2026", "14:23:45", " ", "B", " "),
    };
    for (const EventRow& a : rows)
        for (const EventRow& b : rows)
            EXPECT_EQ(eventId(root, a) == eventId(root, b), eventIdentity(a) == eventIdentity(b))
                << eventId(root, a).toStdString() << " / " << eventId(root, b).toStdString();
    EXPECT_NE(eventId(root, rows[0]), eventId(QStringLiteral("kvr220/gate"), rows[0]));
}

TEST(MqttTest, MarksReadBackAndSkipWhatIsDamaged) {
    const PublishMarks marks = {{QDate(2026, 5, 11), 42}, {QDate(2026, 5, 12), 0}};
    EXPECT_EQ(parsePublishMarks(publishMarksText(marks)), marks);
    const QByteArray damaged =
        "# header\n11-05-2026 42\r\n31-04-2026 7\n12-05-2026 -1\n13-05-2026 x\n"
        "14-05-2026\n15-05-2026 3 4\n\n  12-05-2026   9  \n12-04--0262 5\n1-5-2026 6\n";
    EXPECT_EQ(parsePublishMarks(damaged),
              (PublishMarks{{QDate(2026, 5, 11), 42}, {QDate(2026, 5, 12), 9}}));
    EXPECT_TRUE(parsePublishMarks("").empty());
}

}  // namespace
}  // namespace kvr
