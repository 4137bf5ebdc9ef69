#pragma once
// Shared text, date and time routines of the main module. A date text has the form dd/mm/yyyy,
// a time text hh:mm:ss. Positions named below count from 1, as the console and the database
// fields are described. Every routine takes what exists of a short or odd text, the way the
// BASIC Left/Mid/Right functions do, and never reads past its end.

#include <QDate>
#include <QString>

namespace kvr {

class BasLingua;

// Characters 4 to 6, then characters 1 to 3, then the last 4: dd/mm/yyyy gives mm/dd/yyyy and
// mm-dd-yyyy gives dd-mm-yyyy.
QString ScambiaGiornoMese(const QString& s);

// As ScambiaGiornoMese, then characters 3 and 6 set to "/": mm-dd-yyyy gives dd/mm/yyyy.
QString ScambiaGiornoMeseBarre(const QString& s);

// Characters 4 to 6, characters 1 to 3, the last 2, then characters 3 and 6 set to "/":
// mm-dd-yyyy gives dd/mm/yy.
QString ScambiaGiornoMeseBreve(const QString& s);

// The last 4 characters, characters 4 and 5, characters 1 and 2: dd/mm/yyyy gives yyyymmdd.
QString DataOrdinabile(const QString& s);

// s with characters 3 and 6 replaced by "-": dd/mm/yyyy gives dd-mm-yyyy.
QString DataTrattini(const QString& s);

// Exactly 10 characters, "/" at 3 and 6, all-digit fields, month 1 to 12, year at least 1, and
// a day of that month: 30 or 31 days, February 29 in a leap year (AnnoBisestile) and 28 in
// others. The search's criteria and the command-line program's dates are checked with it.
bool DataValida(const QString& s);

// Exactly 8 characters, ":" at 3 and 6, all-digit fields, hours 0 to 23, minutes and seconds 0
// to 59.
bool OraValida(const QString& s);

// The calendar day after the date s, as dd/mm/yyyy. A day at or past the month's last day gives
// the first of the next month; after December comes the first of January of the next year.
QString GiornoSuccessivo(const QString& s);

// The leap-year rule on the year written in decimal: when the text ends in "00" the number
// formed by its first two characters is tested, otherwise the year itself; leap when that
// number is divisible by 4 (2000 leap, 1900 not, 2004 leap).
bool AnnoBisestile(int year);

// The long date shown in the main status bar: weekday row, ", ", two-digit day, " ", month row,
// " ", four-digit year ("Sabato, 05 Dicembre 2026"), in the language the table holds.
QString DataEstesa(const BasLingua& lingua, QDate today);
QString DataEstesa(const BasLingua& lingua);

// s without every character outside "0" to "9".
QString SoloCifre(const QString& s);

// s padded with spaces to width: half of the padding (rounded down) on the left, the rest on the
// right. A text at least as long as width comes back unchanged.
QString Centra(const QString& s, int width);

// The last 2 characters, "/", the first 2: dd/mm gives mm/dd.
QString InvertiCoppie(const QString& s);

// s without its "&" characters (the access-key marks of a caption).
QString TogliAmpersand(const QString& s);

}  // namespace kvr
