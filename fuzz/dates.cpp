// The date and time checks of typed text and the routines that turn a date into the name of
// its day file. The checks agree with the written rules; a valid date turns into a day file
// name inside the data folder, sorts as a date, and its next day is the calendar's next day.
//
// Input: a text (UTF-8), and from its end three numbers for a day file key.

#include <QRegularExpression>

#include "events/eventline.h"
#include "base/routines.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

// "aa<sep>bb<sep>c..." with `length` characters, every field decimal digits (ASCII).
bool fields(const QString& s, qsizetype length, QChar sep, int& a, int& b, int& c) {
    static const QRegularExpression shape(QStringLiteral("^([0-9]{2})(.)([0-9]{2})(.)([0-9]+)\\z"));
    const auto m = shape.match(s);
    if (s.size() != length || !m.hasMatch() || m.captured(2) != sep || m.captured(4) != sep)
        return false;
    a = m.captured(1).toInt();
    b = m.captured(3).toInt();
    c = m.captured(5).toInt();
    return true;
}

// The days of a month, February by the program's leap-year rule (the months of 2001 are
// those of a common year).
int monthDays(int month, int year) {
    return QDate(2001, month, 1).daysInMonth() + (month == 2 && AnnoBisestile(year) ? 1 : 0);
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    const int d = in.ConsumeIntegralInRange<int>(1, 31);
    const int m = in.ConsumeIntegralInRange<int>(1, 12);
    const int y = in.ConsumeIntegralInRange<int>(1, 9999);
    const QString s = QString::fromUtf8(remainingBytes(in));

    int a = 0, b = 0, c = 0;
    const bool dateShape = fields(s, 10, u'/', a, b, c);
    check(DataValida(s) == (dateShape && b >= 1 && b <= 12 && c >= 1 && a >= 1 &&
                            a <= monthDays(b, c)),
          "a date is valid by its rules", s);
    const bool timeShape = fields(s, 8, u':', a, b, c);
    check(OraValida(s) == (timeShape && a <= 23 && b <= 59 && c <= 59),
          "a time is valid by its rules", s);

    // Whatever the text, the routines never read past it.
    (void)ScambiaGiornoMeseBarre(s);
    (void)ScambiaGiornoMeseBreve(s);
    (void)GiornoSuccessivo(s);
    (void)InvertiCoppie(s);
    (void)Centra(s, in.remaining_bytes() % 80);

    static const QRegularExpression dayFile(
        QStringLiteral("^\\\\Archivi\\\\Eventi_[0-9][0-9]-[0-9][0-9]-[0-9]{4}\\.kvr\\z"));
    if (DataValida(s)) {
        const QString key = DataTrattini(s);
        check(dayFile.match(dayFilePath(key)).hasMatch(), "a valid date names a day file", key);
        check(DataOrdinabile(s) == s.mid(6) + s.mid(3, 2) + s.left(2), "a date sorts as a date");
        check(ScambiaGiornoMese(ScambiaGiornoMese(s)) == s, "day and month swap back");
        const QDate date(s.mid(6).toInt(), s.mid(3, 2).toInt(), s.left(2).toInt());
        // The leap rule reads the year as written; below 1000 it is not the calendar's.
        if (date.isValid() && date.year() >= 1000 && date.year() < 9999) {
            const QString next = GiornoSuccessivo(s);
            check(next == date.addDays(1).toString(QStringLiteral("dd/MM/yyyy")),
                  "the next day is the calendar's", s + u' ' + next);
        }
    }
    const QString key = dayKey(d, m, y);
    check(dayFile.match(dayFilePath(key)).hasMatch(), "a day's key names a day file", key);
    check(DataValida(ScambiaGiornoMeseBarre(ScambiaGiornoMese(QString(key).replace(u'-', u'/')))) ==
              (d <= monthDays(m, y)),
          "a day's key is a valid date when the month has the day", key);
    if (y >= 1000)
        check(AnnoBisestile(y) == QDate::isLeapYear(y), "a leap year is the calendar's",
              QString::number(y));
}

}  // namespace kvr::fuzz
