#pragma once
// The event lines the unit prints, and the event rows made from them.
//
// Live layout (positions from 1): "dd/mm" at 1-5 ("/" at 3), "-" at 7, "#" and the four
// characters of the user number, a double quote followed by the channel letter (no double
// quote: the user code is disabled and no channel was involved), the activated word when the
// channel was activated, and "hh:mm:ss" as the last eight characters:
//     12/05 - UTENTE #0007 CANALE "B Attivato 14:23:45
// A downloaded line carries eight more characters in front (the unit's index of the event).

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "base/paths.h"

namespace kvr {

// One row of table Eventi; every field is text.
struct EventRow {
    QString NumUte;   // four characters, as the unit prints them
    QString Data;     // dd/mm/yyyy
    QString Ora;      // hh:mm:ss
    QString AbUte;    // "X": user code disabled; " " otherwise
    QString Canale;   // channel letter; empty for a disabled user
    QString AbCh;     // "X": channel not activated; " " activated; empty for a disabled user
    QString DataOrd;  // yyyymmdd

    bool operator==(const EventRow&) const = default;
};

// The year of an event the unit dated `day`/`month` (its lines carry no year), seen by a PC whose
// date is `pcDate`: the latest year that puts the day no more than one day after the PC's date.
// So 31/12 seen on 1 January is last year's, 01/01 seen on 31 December (a unit a little ahead)
// is next year's, 20/12 listed on 5 December is last year's, and 29/02 is the last leap year's.
// Live lines and downloaded lists both take their year from here. Nothing for a day and month
// that no year has (31/04, 30/02), or for a year before 1.
std::optional<int> eventYear(int day, int month, const QDate& pcDate);

// The row of a live-layout line seen on `pcDate`, its year by eventYear(), with `activated` as
// the console's activated word; nothing when the line is no event. A line is an event when it
// has at least 10 characters, and after one trailing "." is removed: "/" at 3 and "-" at 7, a
// "#", and ":" 6th and 3rd from the end. Beyond that the date must be a day of the calendar and
// the time a real time of day in digits: a line of noise never becomes an event, nor names a
// day file.
std::optional<EventRow> parseEventLine(const QByteArray& line, const QDate& pcDate,
                                       const QByteArray& activated);

// The same for a downloaded line: its first eight characters are dropped first.
std::optional<EventRow> parseDownloadedLine(const QByteArray& line, const QDate& pcDate,
                                            const QByteArray& activated);

// What makes two rows the same event: user, date, time, channel and both flags. Two rows with
// equal identities are one event, stored once; any difference (another channel in the same
// second) makes two events. The download, the live path and the gap report all compare events
// by this text.
QString eventIdentity(const EventRow& row);
// The same from the fields as a day file holds them.
QString eventIdentity(QStringView numUte, QStringView data, QStringView ora, QStringView abUte,
                      QStringView canale, QStringView abCh);
// The fields of table Eventi that eventIdentity() reads, in its order, for a SELECT.
inline constexpr QStringView kIdentityFields = u"NumUte, Data, Ora, AbUte, Canale, AbCh";

// The day file key (DD-MM-YYYY) of a row: the day its event happened.
QString dayKeyOf(const EventRow& row);

// "DD-MM-YYYY", the key of a day file (its path: dayFilePath).
QString dayKey(int day, int month, int year);

}  // namespace kvr
