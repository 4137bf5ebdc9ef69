#include "events/eventline.h"

#include "base/routines.h"

namespace kvr {

namespace {

// Two decimal digits at `at` (0-based) within [low, high].
bool twoDigits(const QByteArray& s, qsizetype at, int low, int high) {
    if (at < 0 || at + 2 > s.size()) return false;
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    const int value = (a - '0') * 10 + (b - '0');
    return value >= low && value <= high;
}

}  // namespace

std::optional<EventRow> parseEventLine(const QByteArray& raw, const QString& year,
                                       const QByteArray& activated) {
    if (raw.size() < 10) return std::nullopt;
    QByteArray line = raw;
    if (line.endsWith('.')) line.chop(1);
    const qsizetype n = line.size();
    if (n < 10 || line[2] != '/' || line[6] != '-' || !line.contains('#') || line[n - 6] != ':' ||
        line[n - 3] != ':')
        return std::nullopt;
    if (!twoDigits(line, 0, 1, 31) || !twoDigits(line, 3, 1, 12) ||
        !twoDigits(line, n - 8, 0, 23) || !twoDigits(line, n - 5, 0, 59) ||
        !twoDigits(line, n - 2, 0, 59))
        return std::nullopt;

    EventRow row;
    row.NumUte = QString::fromLatin1(line.mid(line.indexOf('#') + 1, 4));
    row.Data = QString::fromLatin1(line.left(5)) + QLatin1Char('/') + year;
    row.Ora = QString::fromLatin1(line.right(8));
    const qsizetype quote = line.indexOf('"');
    if (quote < 0) {
        row.AbUte = QStringLiteral("X");
    } else {
        row.AbUte = QStringLiteral(" ");
        row.Canale = QString::fromLatin1(line.mid(quote + 1, 1));
        row.AbCh = line.contains(activated) ? QStringLiteral(" ") : QStringLiteral("X");
    }
    row.DataOrd = DataOrdinabile(row.Data);
    return row;
}

std::optional<EventRow> parseDownloadedLine(const QByteArray& line, const QString& year,
                                            const QByteArray& activated) {
    if (line.size() < 8) return std::nullopt;
    return parseEventLine(line.mid(8), year, activated);
}

QString dayKey(int day, int month, int year) {
    return QStringLiteral("%1-%2-%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

}  // namespace kvr
