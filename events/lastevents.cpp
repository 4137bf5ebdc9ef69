/*
 * Reads the newest rows of a day file through a descending LIMIT query and reverses them into
 * oldest-first order. It also turns the operator's typed digits into a count. LastEvents joins
 * both with a registry snapshot to fill in surnames and first names, which stay blank unless
 * open() has taken the snapshot.
 */
#include "events/lastevents.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>

namespace kvr {

namespace {

// Newest first. The index Eventi_Data_Ora holds (Data, Ora, rowid), so this walks it backwards
// and stops after LIMIT rows: no sort, no read of the rest of the day.
const QString kLastEvents = QStringLiteral(
    "SELECT NumUte, Data, Ora, AbUte, Canale, AbCh FROM Eventi "
    "ORDER BY Data DESC, Ora DESC, rowid DESC LIMIT ?");

}  // namespace

std::vector<EventReportRow> readLastEvents(Database& day, int n, Status* status) {
    std::vector<EventReportRow> rows;
    // A negative n is sent as 0, so LIMIT 0 returns no rows.
    auto rs = day.OpenRecordset({kLastEvents, {QString::number(std::max(n, 0))}},
                                RecordsetType::Snapshot, status);
    if (!rs) return rows;
    const int count = rs->RecordCount();
    rows.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // The query yields newest first, so row i is written at count-1-i; with count 3, query row
        // 0 (the newest) lands at index 2.
        EventReportRow& e = rows[std::size_t(count - 1 - i)];
        e.NumUte = rs->value(i, 0);
        e.Data = rs->value(i, 1);
        e.Ora = rs->value(i, 2);
        e.AbUte = rs->value(i, 3);
        e.Canale = rs->value(i, 4);
        e.AbCh = rs->value(i, 5);
    }
    return rows;
}

int lastEventsCount(const QString& digits) {
    constexpr int kMax = std::numeric_limits<int>::max();
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0') ++first;
    const QString significant = digits.mid(first);
    if (significant.isEmpty()) return 0;
    bool ok = false;
    // Up to 18 digits always fit a qlonglong; longer texts skip the parse, so ok stays false and
    // the result is kMax. "99999999999" parses but exceeds kMax, which caps it.
    const qlonglong n = significant.size() > 18 ? -1 : significant.toLongLong(&ok);
    return ok && n <= kMax ? int(n) : kMax;
}

// Members initialize in declaration order, so key_ copies key before it is moved into snapshot_,
// and paths_ is already set when snapshot_ uses it.
LastEvents::LastEvents(AppPaths paths, DbKey key)
    : paths_(std::move(paths)),
      key_(key),
      snapshot_(paths_, std::move(key), WorkFileKind::PrintUsers) {}

std::vector<EventReportRow> LastEvents::last(const QString& dayKey, int n,
                                               Status* status) const {
    *status = Status::ok();
    const QString path = paths_.path(dayFilePath(dayKey));
    // A day with no file is an empty result with an ok status, and no database is opened for it.
    if (!QFileInfo(path).isFile()) return {};
    auto day = Database::OpenDatabase(path, key_, status, OpenMode::ReadOnly);
    if (!day) return {};
    std::vector<EventReportRow> rows = readLastEvents(*day, n, status);
    snapshot_.nameEvents(rows);
    return rows;
}

}  // namespace kvr
