/*
 * A reference reading of a live event line, built from the rules in its header rather than from
 * the program's own parser, with checks every stored row must pass and a text form of a row for
 * failure reports. referenceEvent tests the line's shape with number2 and within, asks
 * referenceYear for the year the line leaves out, then fills the row's fields from fixed
 * positions. checkStoredRow resolves the row's day file under a folder that does not exist and
 * checks only the path it resolves to.
 */
#include "support/eventref.h"

#include <QDir>
#include <QRegularExpression>

#include "base/paths.h"
#include "base/routines.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {

namespace {

// The number written by two digits at `at`, or -1.
int number2(const QByteArray& s, qsizetype at) {
    // Both digits must lie inside s: at 8 on a 9-byte string gives -1 instead of reading past the
    // end.
    if (at < 0 || at + 1 >= s.size()) return -1;
    const QByteArray two = s.mid(at, 2);
    for (const char c : two)
        if (c < '0' || c > '9') return -1;
    // Only two ASCII digits reach here, so the result is 0 to 99; "07" gives 7.
    return two.toInt();
}

bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

std::optional<int> referenceYear(int day, int month, const QDate& pc) {
    std::optional<int> best;
    qint64 bestDistance = 0;
    for (int y = pc.year() - 10; y <= pc.year() + 1; ++y) {
        const QDate d(y, month, day);
        if (y < 1 || !d.isValid() || pc.daysTo(d) > 1) continue;
        const qint64 distance = std::abs(pc.daysTo(d));
        if (!best || distance < bestDistance) {
            best = y;
            bestDistance = distance;
        }
    }
    // A year past 9999 would not fit the four-digit year of Data and DataOrd, so such a line is no
    // event.
    if (best && *best > 9999) return std::nullopt;
    return best;
}

}  // namespace

std::optional<EventRow> referenceEvent(const QByteArray& raw, const QDate& pcDate,
                                       const QByteArray& activated) {
    const QByteArray line = raw.endsWith('.') ? raw.chopped(1) : raw;
    if (line.size() < 10 || raw.size() < 10) return std::nullopt;
    const QByteArray time = line.right(8);
    // Positions count in the line after the dot is dropped: day at 0-1, month at 3-4, character 5
    // is unchecked.
    const bool shaped = line.at(2) == '/' && line.at(6) == '-' && line.contains('#') &&
                        time.at(2) == ':' && time.at(5) == ':';
    if (!shaped || !within(number2(line, 0), 1, 31) || !within(number2(line, 3), 1, 12) ||
        !within(number2(time, 0), 0, 23) || !within(number2(time, 3), 0, 59) ||
        !within(number2(time, 6), 0, 59))
        return std::nullopt;
    const std::optional<int> year = referenceYear(number2(line, 0), number2(line, 3), pcDate);
    if (!year) return std::nullopt;

    const QString yyyy = QStringLiteral("%1").arg(*year, 4, 10, QLatin1Char('0'));
    EventRow row;
    // Up to four characters after the first "#"; fewer remain when the "#" is near the end, and
    // the user is then shorter or empty.
    row.NumUte = QString::fromLatin1(line.mid(line.indexOf('#') + 1, 4));
    row.Data = QString::fromLatin1(line.left(5)) + u'/' + yyyy;
    row.Ora = QString::fromLatin1(time);
    const qsizetype quote = line.indexOf('"');
    // Without a double quote the user is marked disabled and Canale and AbCh are not set here.
    row.AbUte = quote < 0 ? QStringLiteral("X") : QStringLiteral(" ");
    if (quote >= 0) {
        row.Canale = QString::fromLatin1(line.mid(quote + 1, 1));
        // The activated word may stand anywhere in the line, not only after the quote.
        row.AbCh = line.contains(activated) ? QStringLiteral(" ") : QStringLiteral("X");
    }
    row.DataOrd = yyyy + QString::fromLatin1(line.mid(3, 2) + line.left(2));
    return row;
}

bool sameEvent(const EventRow& a, const EventRow& b) {
    return a.NumUte == b.NumUte && a.Data == b.Data && a.Ora == b.Ora && a.AbUte == b.AbUte &&
           a.Canale == b.Canale && a.AbCh == b.AbCh;
}

void checkStoredRow(const EventRow& row) {
    // \z anchors at the very end, so a trailing line end does not match.
    static const QRegularExpression date(QStringLiteral("^([0-9][0-9])/([0-9][0-9])/[0-9]{4}\\z"));
    static const QRegularExpression time(QStringLiteral("^([0-9][0-9]):([0-9][0-9]):([0-9][0-9])\\z"));
    const auto d = date.match(row.Data);
    const auto t = time.match(row.Ora);
    check(d.hasMatch() && within(d.captured(1).toInt(), 1, 31) &&
              within(d.captured(2).toInt(), 1, 12),
          "a stored event has a real day and month", describe(row));
    check(t.hasMatch() && t.captured(1).toInt() <= 23 && t.captured(2).toInt() <= 59 &&
              t.captured(3).toInt() <= 59,
          "a stored event has a real time of day", describe(row));

    // The day file of the event, resolved under a program folder that does not exist.
    const QString root = QStringLiteral("/nonexistent-kvr-fuzz");
    const QString file = AppPaths(root).path(dayFilePath(DataTrattini(row.Data)));
    static const QRegularExpression name(QStringLiteral("^Eventi_[0-9][0-9]-[0-9][0-9]-[0-9]{4}\\.kvr\\z"));
    // cleanPath leaving the path unchanged rules out "..", "." and doubled separators; 9 skips
    // "/Archivi/" so the name check sees only the file name.
    check(QDir::cleanPath(file) == file &&
              file.startsWith(root + QStringLiteral("/Archivi/")) &&
              name.match(file.mid(root.size() + 9)).hasMatch(),
          "a stored event names a day file inside the data folder", file);
}

QString describe(const EventRow& row) {
    return QStringList{row.NumUte, row.Data, row.Ora, row.AbUte, row.Canale, row.AbCh,
                       row.DataOrd}
        .join(u'|');
}

}  // namespace kvr::fuzz
