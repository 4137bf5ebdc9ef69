/*
 * Turns line settings text such as "9600,N,8,1" into a LineSettings and back; parse rejects
 * anything it cannot read whole, and text() writes the same comma-separated form.
 */
#include "link/linesettings.h"

namespace kvr {

std::optional<LineSettings> LineSettings::parse(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    LineSettings s;
    bool ok[3] = {};
    s.baud = parts[0].trimmed().toInt(&ok[0]);
    const QString parity = parts[1].trimmed().toUpper();
    s.dataBits = parts[2].trimmed().toInt(&ok[1]);
    s.stopBits = parts[3].trimmed().toInt(&ok[2]);
    // Each field is trimmed and parity upper-cased, so "9600, n ,8,2" passes, while "9600,N,9,1"
    // or a zero baud gives nothing.
    if (!ok[0] || !ok[1] || !ok[2] || s.baud <= 0) return std::nullopt;
    if (parity != u"N" && parity != u"E" && parity != u"O") return std::nullopt;
    s.parity = char(parity[0].unicode());
    if (s.dataBits < 5 || s.dataBits > 8 || (s.stopBits != 1 && s.stopBits != 2))
        return std::nullopt;
    return s;
}

QString LineSettings::text() const {
    return QStringLiteral("%1,%2,%3,%4")
        .arg(baud)
        .arg(QLatin1Char(parity))
        .arg(dataBits)
        .arg(stopBits);
}

}  // namespace kvr
