#pragma once
// What the publisher reads: the rows of a day file past a mark, read-only (db/database.h), and
// the names of the registry, read again whenever the registry file changes (a user list saved
// while the capture runs). Both on the publisher's thread.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

#include "base/paths.h"
#include "base/status.h"
#include "db/dbkey.h"
#include "events/eventline.h"
#include "events/userdirectory.h"

namespace kvr {

struct DayFileRow {
    qint64 rowId = 0;
    EventRow row;
};

class DayFileReader {
  public:
    DayFileReader(AppPaths paths, DbKey key) : paths_(std::move(paths)), key_(std::move(key)) {}

    // Up to `limit` rows of the day file of `day` whose row id is above `after`, in row order.
    // A missing file has no rows.
    Status rowsAfter(const QDate& day, qint64 after, int limit, std::vector<DayFileRow>* rows);
    // The row id of the day file's last row; 0 for an empty or missing file.
    Status lastRowId(const QDate& day, qint64* rowId);
    // The row id of the first row holding `row`'s event (eventIdentity); 0 when none does.
    Status rowIdOf(const QDate& day, const EventRow& row, qint64* rowId);

  private:
    QString path(const QDate& day) const;

    AppPaths paths_;
    DbKey key_;
};

class RegistryNames {
  public:
    RegistryNames(const AppPaths& paths, const DbKey& key);

    // Reads the registry again when its file changed since the last read. A registry that
    // cannot be read leaves every name empty until it can.
    void refresh();
    // The surname and first name of `numUte` as the registry holds them (UTF-8); empty texts
    // for a number nobody has.
    std::pair<QByteArray, QByteArray> of(const QString& numUte) const;

  private:
    QString file_;
    UserDirectory directory_;
    QDateTime modified_;
    qint64 size_ = -1;
};

}  // namespace kvr
