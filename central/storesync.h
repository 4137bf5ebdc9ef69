#pragma once
// The sync of one program folder (one unit) into the central store. The day files are the
// outbox: a pass reads each day file's rows beyond what the store already holds for that unit
// and day file, and sends them; the store keeps, in the same transaction as the rows, how far it
// has taken each day file (the last row id and that row's event), so that a pass killed at any
// moment is resumed exactly by the next. An event the store already holds is left alone (the
// one-event rule is the store's unique key); nothing in the store is ever deleted or changed by
// a pass, and nothing is ever written into a day file. A day file whose row at the mark is no
// longer the event taken there (a file put back from a back-up) is read again from its start:
// what the store holds already is skipped.
//
// The user registry is mirrored too, replaced whole when its content changed.
//
// Rows go to the server in batches: binary COPY into a temporary table, then one INSERT ...
// SELECT ... ON CONFLICT DO NOTHING into the events, the marks of the batch's day files, one
// commit.

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "base/paths.h"
#include "base/status.h"
#include "central/storeidentity.h"
#include "db/dbkey.h"

namespace kvr {

class StoreConnection;

struct SyncCounts {
    int files = 0;           // day files read (those unchanged since the last pass are not)
    qint64 rows = 0;         // rows read from them
    qint64 added = 0;        // rows the store did not hold yet
    qint64 invalid = 0;      // rows that are no event (a date, a time or a text that is not one)
    QStringList unreadable;  // day files that could not be read: skipped, tried again next time
    int users = -1;          // the registry's users when it was mirrored in this pass

    // Rows the store already held.
    qint64 present() const { return rows - added - invalid; }
    void add(const SyncCounts& other);
};

class StoreSync {
  public:
    // Rows sent in one transaction.
    static constexpr int kBatchRows = 20000;

    // Joins the folder to the store as the unit of `identity`: registered at its first sync; a
    // unit already fed by another folder is refused (Code::Refused). The store's tables must be
    // of this program's version. Nothing, with the reason in `status`, on a failure.
    static std::unique_ptr<StoreSync> attach(StoreConnection& store, const AppPaths& paths,
                                             const DbKey& key, const StoreIdentity& identity,
                                             Status* status);

    // One pass over every day file of the folder and the registry.
    Status syncAll(SyncCounts* counts);
    // The day files of `dayKeys` (DD-MM-YYYY) only, and the registry when its file changed
    // since this object last looked: the path of each live event.
    Status syncDays(const QSet<QString>& dayKeys, SyncCounts* counts);

    // Asked between rows: true ends the pass at the next batch (what was committed stays).
    void setStop(std::function<bool()> stop) { stop_ = std::move(stop); }
    void setBatchRows(int rows) { batchRows_ = rows; }

    int unitId() const { return unitId_; }

  private:
    struct Mark {
        qint64 lastRow = 0;
        QString lastEvent;
        QString stamp;
    };
    struct Batch;

    StoreSync(StoreConnection& store, AppPaths paths, DbKey key, int unitId)
        : store_(store), paths_(std::move(paths)), key_(std::move(key)), unitId_(unitId) {}
    Status pass(const QStringList& dayFiles, bool wholeFolder, SyncCounts* counts);
    Status readMarks(const QStringList& dayKeys, bool all, QHash<QString, Mark>* marks);
    Status readDay(const QString& dayKey, const QString& path, const Mark* mark, Batch& batch,
                   SyncCounts* counts);
    // Sends a batch: its rows copied to the server and their insert started, in a transaction
    // that finish() ends with the batch's marks (when the next batch is sent, or at the end).
    Status flush(Batch& batch, SyncCounts* counts);
    Status finish(SyncCounts* counts);
    Status mirrorRegistry(bool always, SyncCounts* counts);
    bool stopped() const { return stop_ && stop_(); }

    StoreConnection& store_;
    AppPaths paths_;
    DbKey key_;
    int unitId_;
    int batchRows_ = kBatchRows;
    std::function<bool()> stop_;
    // The months whose partition is known to be there (year * 100 + month).
    QSet<int> months_;
    // The registry file's size and time when it was last mirrored by this object.
    QString registryStamp_;
    // A batch was committed in the pass running.
    bool flushed_ = false;
    // The batch sent and not yet committed: its transaction is open, its insert perhaps still
    // running on the server.
    struct Pending {
        bool open = false;
        bool inserting = false;
        QList<std::pair<QString, Mark>> marks;
    } pending_;
};

}  // namespace kvr
