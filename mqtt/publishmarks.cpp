#include "mqtt/publishmarks.h"

#include <QList>

#include "events/eventline.h"

namespace kvr {

namespace {

constexpr char kHeader[] =
    "# The live events published to the MQTT broker: each day file still being published and "
    "the row id of its last event the broker acknowledged.\n";

}  // namespace

PublishMarks parsePublishMarks(const QByteArray& text) {
    PublishMarks marks;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 2) continue;
        const QDate day =
            QDate::fromString(QString::fromLatin1(fields[0]), QStringLiteral("dd-MM-yyyy"));
        bool ok = false;
        const qint64 row = fields[1].toLongLong(&ok);
        // Only a day written as the marks write it ("12-04-2026"): Qt also reads forms such as a
        // year "-026", which no day file has and which would not be written back the same.
        if (!day.isValid() || dayKey(day.day(), day.month(), day.year()).toLatin1() != fields[0])
            continue;
        if (ok && row >= 0) marks[day] = row;
    }
    return marks;
}

QByteArray publishMarksText(const PublishMarks& marks) {
    QByteArray text(kHeader);
    for (const auto& [day, row] : marks)
        text += dayKey(day.day(), day.month(), day.year()).toLatin1() + ' ' +
                QByteArray::number(row) + '\n';
    return text;
}

}  // namespace kvr
