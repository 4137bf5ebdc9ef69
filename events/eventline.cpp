/*
 * Turns a line the unit prints into an EventRow. The live parser checks fixed punctuation at both
 * ends and the digit ranges, then takes the year from eventYear: the newest year whose day is no
 * later than the PC's date plus one day. The downloaded parser drops an eight-character prefix and
 * hands the rest to the live parser. eventIdentity joins six fields with a separator so rows can
 * be compared, and dayKey and dayKeyOf build day file keys.
 */
#include "events/eventline.h"

#include "base/routines.h"

namespace kvr {

namespace {

// Two decimal digits at `at` (0-based) within [low, high].
bool twoDigits(const QByteArray& s, qsizetype at, int low, int high) {
    // A position outside the text gives false rather than reading past either end.
    if (at < 0 || at + 2 > s.size()) return false;
    const char a = s[at], b = s[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    const int value = (a - '0') * 10 + (b - '0');
    return value >= low && value <= high;
}

}  // namespace

std::optional<int> eventYear(int day, int month, const QDate& pcDate) {
    // The limit is one day ahead: 01/01 seen on 31/12/2024 gives a limit of 01/01/2025, so the
    // first year tried, 2025, is returned.
    const QDate limit = pcDate.addDays(1);
    // Every day and month that has a year has one within eight years (29/02: leap years are at
    // most eight years apart).
    for (int year = limit.year(); year >= limit.year() - 8 && year >= 1; --year) {
        const QDate date(year, month, day);
        if (date.isValid() && date <= limit) return year;
    }
    return std::nullopt;
}

std::optional<EventRow> parseEventLine(const QByteArray& raw, const QDate& pcDate,
                                       const QByteArray& activated) {
    if (raw.size() < 10) return std::nullopt;
    QByteArray line = raw;
    // The length is checked again after the chop, since a 10-character line ending in "." leaves
    // only 9.
    if (line.endsWith('.')) line.chop(1);
    const qsizetype n = line.size();
    // The time's colons sit 6th and 3rd from the end, so for "...14:23:45" the hour starts 8th
    // from the end.
    if (n < 10 || line[2] != '/' || line[6] != '-' || !line.contains('#') || line[n - 6] != ':' ||
        line[n - 3] != ':')
        return std::nullopt;
    if (!twoDigits(line, 0, 1, 31) || !twoDigits(line, 3, 1, 12) ||
        !twoDigits(line, n - 8, 0, 23) || !twoDigits(line, n - 5, 0, 59) ||
        !twoDigits(line, n - 2, 0, 59))
        return std::nullopt;
    const int day = (line[0] - '0') * 10 + (line[1] - '0');
    const int month = (line[3] - '0') * 10 + (line[4] - '0');
    const std::optional<int> year = eventYear(day, month, pcDate);
    // Data holds the year in four digits, so a later year is refused.
    if (!year || *year > 9999) return std::nullopt;

    EventRow row;
    // Takes the four characters after the first "#", or fewer if the line ends sooner.
    row.NumUte = QString::fromLatin1(line.mid(line.indexOf('#') + 1, 4));
    // For example "12/05" plus "/" and the zero-padded year gives "12/05/2024".
    row.Data = QString::fromLatin1(line.left(5)) + QLatin1Char('/') +
               QStringLiteral("%1").arg(*year, 4, 10, QLatin1Char('0'));
    row.Ora = QString::fromLatin1(line.right(8));
    const qsizetype quote = line.indexOf('"');
    // Without a double quote the user is disabled, and Canale and AbCh stay empty.
    if (quote < 0) {
        row.AbUte = QStringLiteral("X");
    } else {
        row.AbUte = QStringLiteral(" ");
        row.Canale = QString::fromLatin1(line.mid(quote + 1, 1));
        // The activated word may appear anywhere in the line.
        row.AbCh = line.contains(activated) ? QStringLiteral(" ") : QStringLiteral("X");
    }
    row.DataOrd = DataOrdinabile(row.Data);
    return row;
}

std::optional<EventRow> parseDownloadedLine(const QByteArray& line, const QDate& pcDate,
                                            const QByteArray& activated) {
    if (line.size() < 8) return std::nullopt;
    return parseEventLine(line.mid(8), pcDate, activated);
}

QString eventIdentity(QStringView numUte, QStringView data, QStringView ora, QStringView abUte,
                      QStringView canale, QStringView abCh) {
    // The unit separator never occurs in a stored field, so the joined text is unambiguous.
    const QChar us(0x1F);
    QString id;
    id.reserve(numUte.size() + data.size() + ora.size() + canale.size() + 10);
    id.append(numUte).append(us).append(data).append(us).append(ora).append(us).append(abUte)
        .append(us).append(canale).append(us).append(abCh);
    return id;
}

QString eventIdentity(const EventRow& row) {
    return eventIdentity(row.NumUte, row.Data, row.Ora, row.AbUte, row.Canale, row.AbCh);
}

QString dayKeyOf(const EventRow& row) {
    return DataTrattini(row.Data);
}

QString dayKey(int day, int month, int year) {
    return QStringLiteral("%1-%2-%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(year, 4, 10, QLatin1Char('0'));
}

}  // namespace kvr
