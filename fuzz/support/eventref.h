#pragma once
// An event line read from its written rules alone, to hold the program's readers against.
//
// A line is an event when, after one trailing "." is dropped, it has at least 10 characters,
// "dd/mm" at its head ("/" third, day 01 to 31, month 01 to 12), "-" seventh, a "#" somewhere,
// and "hh:mm:ss" as its last eight characters (hours 00 to 23, minutes and seconds 00 to 59).
// The user is the four characters after the first "#"; a double quote introduces the channel
// letter, and its absence marks a disabled user; the channel was activated when the line holds
// the console's activated word. The line has no year: of the dates with its day and month, the
// event's is the one nearest the PC's date that is not more than a day after it.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

#include "events/eventline.h"

namespace kvr::fuzz {

std::optional<EventRow> referenceEvent(const QByteArray& line, const QDate& pcDate,
                                       const QByteArray& activated);

// Whether two rows are one event by the written rule: every field but the sort key equal.
bool sameEvent(const EventRow& a, const EventRow& b);

// Every stored row, whatever line it came from: a real day and month, a real time of day, and
// a day file named "Eventi_DD-MM-YYYY.kvr" right inside the data folder.
void checkStoredRow(const EventRow& row);

// A row as text, for the report of a failed property.
QString describe(const EventRow& row);

}  // namespace kvr::fuzz
