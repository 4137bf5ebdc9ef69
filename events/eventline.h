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

// The row of a live-layout line, with `year` (four digits) as the year and `activated` as the
// console's activated word; nothing when the line is no event. A line is an event when it has
// at least 10 characters, and after one trailing "." is removed: "/" at 3 and "-" at 7, a "#",
// and ":" 6th and 3rd from the end. Beyond that the date must be a real day and month and the
// time a real time of day in digits: a line of noise never becomes an event, nor names a day
// file.
std::optional<EventRow> parseEventLine(const QByteArray& line, const QString& year,
                                       const QByteArray& activated);

// The same for a downloaded line: its first eight characters are dropped first.
std::optional<EventRow> parseDownloadedLine(const QByteArray& line, const QString& year,
                                            const QByteArray& activated);

// "DD-MM-YYYY", the key of a day file (its path: dayFilePath).
QString dayKey(int day, int month, int year);

}  // namespace kvr
