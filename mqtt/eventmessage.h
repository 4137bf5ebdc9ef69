#pragma once
// What the capture publishes, as MQTT topics and payloads:
//
//   <root>/event    one message per stored event (QoS 1, not retained), a JSON object:
//                   event_type  "activated", "not_activated" (the channel was not activated)
//                               or "user_disabled" (the user's code is disabled); the one key
//                               Home Assistant's event entity needs
//                   id          the event's own identity, the same each time it is published:
//                               <root>/<yyyymmdd>T<hhmmss>/<user>/<channel or ->/<flags>, the
//                               flags "1" or "0" for an enabled user, then "1", "0" or "-" for
//                               an activated, not activated or no channel. The flags are part
//                               of it because two events that differ only there are two events
//                               of the day file (the one-event rule): without them a
//                               subscriber would drop the second as a repeat
//                   date        ISO 8601 with the PC's offset from UTC, 2026-05-12T14:23:45+02:00
//                   user        the user number as the unit prints it, "0007"
//                   surname, name   from the registry; empty for a number nobody has
//                   channel     "A".."D", null for a disabled user's event
//                   user_enabled, channel_activated   the two flags, true or false
//   <root>/unit     retained: "connected" or "lost", the unit's connection
//   <root>/status   retained: "online" while the capture publishes, "offline" when it stopped
//                   (its last will: also when it dies or its network goes)
//
// and, with discovery, the unit as a Home Assistant device: its connection a binary sensor
// (device class connectivity) on <root>/unit, its events an event entity on <root>/event,
// both available while <root>/status says online.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <vector>

#include "events/eventline.h"

namespace kvr {

struct PublishTopics {
    QString root;

    QString event() const { return root + QStringLiteral("/event"); }
    QString unit() const { return root + QStringLiteral("/unit"); }
    QString status() const { return root + QStringLiteral("/status"); }
};

// The payloads of <root>/status and <root>/unit.
inline constexpr char kStatusOnline[] = "online";
inline constexpr char kStatusOffline[] = "offline";
inline constexpr char kUnitConnected[] = "connected";
inline constexpr char kUnitLost[] = "lost";

// The event_type of a row, and every event type there is (the list the event entity declares).
QString eventType(const EventRow& row);
const QStringList& eventTypes();

// The id of a row's event under `root` (see above).
QString eventId(const QString& root, const EventRow& row);

// The JSON of one event; `surname` and `name` as the registry holds them (UTF-8), the date's
// offset that of `zone` on that day.
QByteArray eventMessage(const QString& root, const EventRow& row, const QByteArray& surname,
                        const QByteArray& name,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// Home Assistant's discovery of the unit.
struct Discovery {
    QString prefix;          // the discovery prefix, "homeassistant" unless a site changed it
    QString deviceName;      // "KVR220 officepc"
    QString connectionName;  // the binary sensor's name, in the program's language
    QString eventsName;      // the event entity's name
};

struct RetainedMessage {
    QString topic;
    QByteArray payload;
};

// The configuration messages of the binary sensor and the event entity, for the unit whose
// topics are `topics`: <prefix>/binary_sensor/<id>_connection/config and
// <prefix>/event/<id>_events/config, <id> made of the topic root (identifierOf), so that two
// units on one broker are two devices.
std::vector<RetainedMessage> discoveryMessages(const PublishTopics& topics,
                                               const Discovery& discovery);

}  // namespace kvr
