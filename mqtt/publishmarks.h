#pragma once
// How far publishing got: for each day file still being published, the row id of its last
// event the broker acknowledged. Rows of a day file are only ever appended, so every row past
// its mark is still to be published, in row order. Kept in the data folder (kPublishMarks) as
// text, one line per day, "DD-MM-YYYY <row id>", and replaced whole (base/fileops.h) each time
// it changes, so that a stop at any moment leaves the old marks or the new ones.

#include <QByteArray>
#include <QDate>
#include <map>

namespace kvr {

using PublishMarks = std::map<QDate, qint64>;

// The marks a file's text holds. A line that is not a real day and a row id (a damaged file) is
// skipped: its day is then no longer followed, never published from its start.
PublishMarks parsePublishMarks(const QByteArray& text);

// The text of the file.
QByteArray publishMarksText(const PublishMarks& marks);

}  // namespace kvr
