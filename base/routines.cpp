#include "base/routines.h"

#include <array>

#include "base/lingua.h"

namespace kvr {

namespace {

// BASIC Mid(s, start, length) with start counted from 1: what exists of that stretch.
QString mid(const QString& s, qsizetype start, qsizetype length = -1) {
    if (start < 1 || start > s.size()) return {};
    return s.mid(start - 1, length);
}

// BASIC Mid statement for one character: positions past the end are left alone.
void setChar(QString& s, qsizetype position, QChar c) {
    if (position >= 1 && position <= s.size()) s[position - 1] = c;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// The number formed by the leading digits of s (0 when it starts with anything else); stops
// growing past nine digits so that a long run of digits cannot overflow.
int leadingDigits(QStringView s) {
    int value = 0;
    for (const QChar c : s) {
        if (!isDigit(c) || value >= 100'000'000) break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The three numeric fields of a text whose fields sit at 1-2, 4-5 and from 7 on, with
// separators at 3 and 6; true when the length and separators match and every field is digits.
bool threeFields(const QString& s, qsizetype length, QChar separator, int& a, int& b, int& c) {
    if (s.size() != length || s[2] != separator || s[5] != separator) return false;
    const QStringView v(s);
    if (!allDigits(v.mid(0, 2)) || !allDigits(v.mid(3, 2)) || !allDigits(v.mid(6))) return false;
    a = v.mid(0, 2).toInt();
    b = v.mid(3, 2).toInt();
    c = v.mid(6).toInt();
    return true;
}

int daysInMonth(int month, int year) {
    switch (month) {
        case 2:
            return AnnoBisestile(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        default:
            return 31;
    }
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString ScambiaGiornoMese(const QString& s) {
    return mid(s, 4, 3) + mid(s, 1, 3) + s.right(4);
}

QString ScambiaGiornoMeseBarre(const QString& s) {
    QString r = ScambiaGiornoMese(s);
    setChar(r, 3, QLatin1Char('/'));
    setChar(r, 6, QLatin1Char('/'));
    return r;
}

QString ScambiaGiornoMeseBreve(const QString& s) {
    QString r = mid(s, 4, 3) + mid(s, 1, 3) + s.right(2);
    setChar(r, 3, QLatin1Char('/'));
    setChar(r, 6, QLatin1Char('/'));
    return r;
}

QString DataOrdinabile(const QString& s) {
    return s.right(4) + mid(s, 4, 2) + mid(s, 1, 2);
}

QString DataTrattini(const QString& s) {
    QString r = s;
    setChar(r, 3, QLatin1Char('-'));
    setChar(r, 6, QLatin1Char('-'));
    return r;
}

bool DataValida(const QString& s) {
    int day = 0, month = 0, year = 0;
    if (!threeFields(s, 10, QLatin1Char('/'), day, month, year)) return false;
    // A day of the calendar: 31/04 or 29/02 of a common year is a typing slip, and a search
    // from it would quietly match nothing.
    return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(month, year);
}

bool OraValida(const QString& s) {
    int hours = 0, minutes = 0, seconds = 0;
    if (!threeFields(s, 8, QLatin1Char(':'), hours, minutes, seconds)) return false;
    return hours <= 23 && minutes <= 59 && seconds <= 59;
}

QString GiornoSuccessivo(const QString& s) {
    // Fields that are not digits read as 0, as the callers pass dates already checked with
    // DataValida; a damaged text still yields a date-shaped answer rather than a failure.
    int day = leadingDigits(mid(s, 1, 2));
    int month = leadingDigits(mid(s, 4, 2));
    int year = leadingDigits(mid(s, 7));
    if (day < daysInMonth(month, year)) {
        ++day;
    } else {
        day = 1;
        if (month == 12) {
            month = 1;
            ++year;
        } else {
            ++month;
        }
    }
    return twoDigits(day) + QLatin1Char('/') + twoDigits(month) + QLatin1Char('/') +
           QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

bool AnnoBisestile(int year) {
    const QString text = QString::number(year);
    const int tested = text.endsWith(QLatin1String("00")) ? text.left(2).toInt() : year;
    return tested % 4 == 0;
}

QString DataEstesa(const BasLingua& lingua, QDate today) {
    // Rows of the language table, Sunday first as the table lists them.
    static constexpr std::array<const char16_t*, 7> kWeekdays = {
        u"Domenica", u"Lunedì", u"Martedì", u"Mercoledì", u"Giovedì", u"Venerdì", u"Sabato"};
    static constexpr std::array<const char16_t*, 12> kMonths = {
        u"Gennaio", u"Febbraio", u"Marzo",     u"Aprile",  u"Maggio",   u"Giugno",
        u"Luglio",  u"Agosto",   u"Settembre", u"Ottobre", u"Novembre", u"Dicembre"};
    if (!today.isValid()) return {};
    // QDate counts Monday as 1 and Sunday as 7.
    const QString weekday = lingua(QStringView(kWeekdays[today.dayOfWeek() % 7]));
    const QString month = lingua(QStringView(kMonths[today.month() - 1]));
    return weekday + QStringLiteral(", ") + twoDigits(today.day()) + QLatin1Char(' ') + month +
           QLatin1Char(' ') + QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
}

QString DataEstesa(const BasLingua& lingua) {
    return DataEstesa(lingua, QDate::currentDate());
}

QString SoloCifre(const QString& s) {
    QString r;
    r.reserve(s.size());
    for (const QChar c : s) {
        if (isDigit(c)) r += c;
    }
    return r;
}

QString Centra(const QString& s, int width) {
    if (s.size() >= width) return s;
    const qsizetype padding = width - s.size();
    const qsizetype left = padding / 2;
    return QString(left, QLatin1Char(' ')) + s + QString(padding - left, QLatin1Char(' '));
}

QString InvertiCoppie(const QString& s) {
    return s.right(2) + QLatin1Char('/') + s.left(2);
}

QString TogliAmpersand(const QString& s) {
    QString r = s;
    return r.remove(QLatin1Char('&'));
}

}  // namespace kvr
