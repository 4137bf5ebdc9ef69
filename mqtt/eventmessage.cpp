/*
 * Turns stored event rows into the JSON payloads and ids published over MQTT, and builds Home
 * Assistant's discovery configuration. userDisabled and channelActivated are the only inputs to
 * eventType, the id's flag characters and the two booleans in the message, so all three always
 * agree. discoveryMessages gives the binary sensor and the event entity one shared device object
 * and one availability entry, so both show as one device that goes unavailable with the status
 * topic.
 */
#include "mqtt/eventmessage.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "mqtt/brokeraddress.h"

namespace kvr {

namespace {

bool userDisabled(const EventRow& row) {
    return row.AbUte == QLatin1String("X");
}

bool channelActivated(const EventRow& row) {
    // A disabled user's row is never activated, whatever AbCh holds; otherwise only a single space
    // counts as activated.
    return !userDisabled(row) && row.AbCh == QLatin1String(" ");
}

// "2026-05-12T14:23:45+02:00": the event's local time and the zone's offset on that day.
QString isoDateTime(const EventRow& row, const QTimeZone& zone) {
    // The offset is taken at the event's own local date and time, so a date after a
    // daylight-saving change carries the new offset; the time part is row.Ora as stored, not
    // reformatted.
    const QDate date = QDate::fromString(row.Data, QStringLiteral("dd/MM/yyyy"));
    const QTime time = QTime::fromString(row.Ora, QStringLiteral("hh:mm:ss"));
    const QDateTime when(date, time, zone);
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    // An offset of 7200 s gives 120 minutes and "+02:00"; -12600 s gives 210 minutes and "-03:30";
    // zero gives "+00:00".
    return date.toString(Qt::ISODate) + u'T' + row.Ora + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QJsonObject availability(const PublishTopics& topics) {
    return QJsonObject{{QStringLiteral("topic"), topics.status()},
                       {QStringLiteral("payload_available"), QLatin1String(kStatusOnline)},
                       {QStringLiteral("payload_not_available"), QLatin1String(kStatusOffline)}};
}

}  // namespace

QString eventType(const EventRow& row) {
    // The disabled check comes first, so a disabled user's row is "user_disabled" even when AbCh
    // is a space.
    if (userDisabled(row)) return QStringLiteral("user_disabled");
    return channelActivated(row) ? QStringLiteral("activated") : QStringLiteral("not_activated");
}

const QStringList& eventTypes() {
    // Built once on first call; these three strings are the only values eventType returns.
    static const QStringList types = {QStringLiteral("activated"),
                                      QStringLiteral("not_activated"),
                                      QStringLiteral("user_disabled")};
    return types;
}

QString eventId(const QString& root, const EventRow& row) {
    // An enabled user with AbCh " " gives "11"; an enabled user with any other non-empty AbCh
    // gives "10"; a disabled user with empty AbCh gives "0-".
    const QString flags = QString(userDisabled(row) ? u'0' : u'1') +
                          (row.AbCh.isEmpty() ? u'-' : channelActivated(row) ? u'1' : u'0');
    QString time = row.Ora;
    // "14:23:45" becomes "142345", joined to DataOrd as the id's date-time level.
    time.remove(u':');
    return root + u'/' + row.DataOrd + u'T' + time + u'/' + row.NumUte + u'/' +
           (row.Canale.isEmpty() ? QStringLiteral("-") : row.Canale) + u'/' + flags;
}

QByteArray eventMessage(const QString& root, const EventRow& row, const QByteArray& surname,
                        const QByteArray& name, const QTimeZone& zone) {
    const QJsonObject event{
        {QStringLiteral("event_type"), eventType(row)},
        {QStringLiteral("id"), eventId(root, row)},
        {QStringLiteral("date"), isoDateTime(row, zone)},
        {QStringLiteral("user"), row.NumUte},
        {QStringLiteral("surname"), QString::fromUtf8(surname).trimmed()},
        {QStringLiteral("name"), QString::fromUtf8(name).trimmed()},
        {QStringLiteral("channel"),
         row.Canale.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(row.Canale)},
        {QStringLiteral("user_enabled"), !userDisabled(row)},
        {QStringLiteral("channel_activated"), channelActivated(row)},
    };
    // Compact output has no whitespace, so the same row gives the same bytes each time it is
    // published.
    return QJsonDocument(event).toJson(QJsonDocument::Compact);
}

std::vector<RetainedMessage> discoveryMessages(const PublishTopics& topics,
                                               const Discovery& discovery) {
    // The root "kvr220/office-pc" gives the id "kvr220_office-pc"; the slash becomes "_". Both
    // unique_ids and both config topics are built on this id.
    const QString id = identifierOf(topics.root);
    const QJsonObject device{{QStringLiteral("identifiers"), QJsonArray{id}},
                             {QStringLiteral("name"), discovery.deviceName},
                             {QStringLiteral("model"), QStringLiteral("KVR220")}};
    const QJsonArray available{availability(topics)};
    const QJsonObject connection{
        {QStringLiteral("name"), discovery.connectionName},
        {QStringLiteral("unique_id"), id + QStringLiteral("_connection")},
        {QStringLiteral("device_class"), QStringLiteral("connectivity")},
        {QStringLiteral("state_topic"), topics.unit()},
        {QStringLiteral("payload_on"), QLatin1String(kUnitConnected)},
        {QStringLiteral("payload_off"), QLatin1String(kUnitLost)},
        {QStringLiteral("availability"), available},
        {QStringLiteral("qos"), 1},
        {QStringLiteral("device"), device},
    };
    const QJsonObject events{
        {QStringLiteral("name"), discovery.eventsName},
        {QStringLiteral("unique_id"), id + QStringLiteral("_events")},
        {QStringLiteral("state_topic"), topics.event()},
        {QStringLiteral("event_types"), QJsonArray::fromStringList(eventTypes())},
        {QStringLiteral("availability"), available},
        {QStringLiteral("qos"), 1},
        {QStringLiteral("device"), device},
    };
    // The topic's object-id level is read back from the entity's unique_id, so the topic and the
    // id cannot disagree.
    const auto config = [&](const char* component, const QJsonObject& entity) {
        return RetainedMessage{discovery.prefix + u'/' + QLatin1String(component) + u'/' +
                                   entity.value(QStringLiteral("unique_id")).toString() +
                                   QStringLiteral("/config"),
                               QJsonDocument(entity).toJson(QJsonDocument::Compact)};
    };
    return {config("binary_sensor", connection), config("event", events)};
}

}  // namespace kvr
