/*
 * Moves the events of a unit's day files into the central PostgreSQL store and mirrors the unit's
 * user registry. A pass takes the unit's advisory lock and reads the stored marks. It then reads
 * each day file's rows after its mark into a Batch of binary COPY data. When a batch fills,
 * flush() commits the previous one through finish(), copies the new one into a temporary table and
 * leaves its INSERT running on the server while reading goes on. finish() collects that insert,
 * writes the batch's marks, stamps the unit as heard from and commits, so rows and marks land
 * together. After the day files the registry is mirrored when its digest changed, and the lock is
 * released, with a rollback when the pass failed.
 */
#include "central/storesync.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <array>
#include <optional>

#include "base/lingua.h"
#include "base/routines.h"
#include "central/copydata.h"
#include "central/registryreader.h"
#include "central/storeconnection.h"
#include "central/storeschema.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "events/eventline.h"
#include "events/eventsearch.h"

namespace kvr {

namespace {

// The Julian day of 1 January 2000, PostgreSQL's day 0.
constexpr qint64 kDay2000 = 2451545;
// A file changed less than this long ago may still change within the same tick of the clock
// that stamps it: its size and time are not trusted to say that it is unchanged.
constexpr qint64 kSettledMs = 2000;

// The session lock that keeps two passes of one unit apart (a capture's and one from cron).
const char kLockUnit[] = "SELECT pg_advisory_lock(22023, $1::integer)";
// Must use the same two keys as kLockUnit; pass() runs it only while the connection is alive.
const char kUnlockUnit[] = "SELECT pg_advisory_unlock(22023, $1::integer)";

// Runs inside each batch's transaction in finish(), and on its own in pass() for a whole-folder
// pass that sent nothing.
const char kHeardFrom[] = "UPDATE kvr220_unit SET last_sync = now() WHERE unit_id = $1::integer";
// The marks of the unit's day files: every one, or ($2) one.
const char kMarks[] =
    "SELECT day_file, last_row, last_event, file_stamp FROM kvr220_day_file"
    " WHERE unit_id = $1::integer AND ($2::text IS NULL OR day_file = $2)";
// ON COMMIT DELETE ROWS empties the table at each commit, so every batch's COPY starts from an
// empty table; IF NOT EXISTS lets it run on a session that already has it.
const char kIncoming[] =
    "CREATE TEMP TABLE IF NOT EXISTS kvr220_incoming (day date, time time(0), user_number text,"
    " user_flag text, channel text, channel_flag text) ON COMMIT DELETE ROWS";
// The columns are in the order readDay() writes each CopyData row: day, time, then the four texts.
const char kCopyIncoming[] =
    "COPY kvr220_incoming (day, time, user_number, user_flag, channel, channel_flag)"
    " FROM STDIN (FORMAT binary)";
// Rows that clash with a unique constraint of the events are dropped without an error; the count
// the server reports as changed is what finish() adds to counts->added.
const char kInsertEvents[] =
    "INSERT INTO kvr220_event (unit_id, day, time, user_number, user_flag, channel, channel_flag)"
    " SELECT $1::integer, day, time, user_number, user_flag, channel, channel_flag"
    " FROM kvr220_incoming ON CONFLICT DO NOTHING";
// An upsert on the unit and day file: the whole mark is replaced, and the stamp sent by orNull()
// for an empty text replaces any stored stamp.
const char kSetMark[] =
    "INSERT INTO kvr220_day_file (unit_id, day_file, last_row, last_event, file_stamp)"
    " VALUES ($1::integer, $2, $3::bigint, $4, $5)"
    " ON CONFLICT (unit_id, day_file) DO UPDATE SET last_row = EXCLUDED.last_row,"
    " last_event = EXCLUDED.last_event, file_stamp = EXCLUDED.file_stamp";

// Returns -1 unless both characters are ASCII digits, so callers test one sign; "07" gives 7.
int twoDigits(const char* p) {
    return (p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9')
               ? (p[0] - '0') * 10 + p[1] - '0'
               : -1;
}

// "dd/mm/yyyy" of a day of the calendar: its days from 2000 and its month (year * 100 + month).
std::optional<std::pair<qint32, int>> dayOf(QByteArrayView t) {
    // Only this exact 10-character layout is taken; "1/2/2020" is refused rather than read
    // loosely.
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
    const int d = twoDigits(t.data()), m = twoDigits(t.data() + 3);
    // The year is read as two pairs of digits: "2024" gives 20 * 100 + 24.
    const int y1 = twoDigits(t.data() + 6), y2 = twoDigits(t.data() + 8);
    if (d < 0 || m < 0 || y1 < 0 || y2 < 0) return std::nullopt;
    // QDate makes an impossible day such as 31/02 invalid, and it is refused below.
    const QDate date(y1 * 100 + y2, m, d);
    if (!date.isValid() || date.year() < 1) return std::nullopt;
    // 01/01/2000 gives day 0 and month 200001; 02/03/2024 gives 8827 and 202403.
    return std::pair{qint32(date.toJulianDay() - kDay2000), date.year() * 100 + m};
}

// "hh:mm:ss" of a time of day: its seconds from midnight.
std::optional<int> secondsOf(QByteArrayView t) {
    // The same fixed layout: "9:05:00" without its leading zero is refused.
    if (t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
    const int h = twoDigits(t.data()), m = twoDigits(t.data() + 3), s = twoDigits(t.data() + 6);
    // Hour 24 and second 60 are refused; "23:59:59" gives 86399.
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

// Whether a field can be a text of the server's: UTF-8 without a zero byte.
bool sendable(QByteArrayView t) {
    bool ascii = true;
    for (const char c : t) {
        // A zero byte ends the check at once, whatever follows it.
        if (c == 0) return false;
        ascii = ascii && uchar(c) < 0x80;
    }
    // Pure ASCII is already valid UTF-8, so the decoder runs only when a byte at or above 0x80 was
    // seen.
    if (ascii) return true;
    QStringDecoder decoder(QStringDecoder::Utf8);
    (void)decoder.decode(t);
    return !decoder.hasError();
}

// The size and time of a file, which change when a row is added.
QString stampOf(const QFileInfo& file) {
    // The size, a colon and the milliseconds since the epoch: a change to either gives another
    // stamp.
    return QString::number(file.size()) + u':' +
           QString::number(file.lastModified().toMSecsSinceEpoch());
}

// The unit id as decimal text, the form the queries' $1::integer casts read.
QByteArray idParam(int id) {
    return QByteArray::number(id);
}

// An empty text becomes a null QByteArray, the same value readMarks() passes for the NULL that
// kMarks' $2 tests for.
QByteArray orNull(const QString& text) {
    return text.isEmpty() ? QByteArray() : text.toUtf8();
}

}  // namespace

// Counters are summed and the unreadable files appended; users is not summed but taken from the
// latest counts that mirrored the registry, and -1 there leaves it as it was.
void SyncCounts::add(const SyncCounts& o) {
    files += o.files;
    rows += o.rows;
    added += o.added;
    invalid += o.invalid;
    unreadable += o.unreadable;
    if (o.users >= 0) users = o.users;
}

// The rows read and not yet sent, and how far each day file will have been taken once they are.
struct StoreSync::Batch {
    CopyData data;
    // The months (year * 100 + month) of the rows in data, whose partitions flush() makes before
    // sending.
    QSet<int> months;
    // At most one mark per day file, in the order the marks were first set.
    QList<std::pair<QString, Mark>> marks;

    // A day file read across several batches updates its entry in place; the search is linear in
    // the batch's day files.
    void setMark(const QString& dayKey, const Mark& mark) {
        for (auto& [key, m] : marks) {
            if (key == dayKey) {
                m = mark;
                return;
            }
        }
        marks.append({dayKey, mark});
    }
    // After flush() has handed the rows to the server, this starts the next batch empty.
    void clear() {
        data.clear();
        months.clear();
        marks.clear();
    }
};

std::unique_ptr<StoreSync> StoreSync::attach(StoreConnection& store, const AppPaths& paths,
                                             const DbKey& key, const StoreIdentity& id,
                                             Status* status) {
    // The schema is checked before anything is written; each later step also stops at its first
    // failure with the status already set.
    if (*status = checkStoreSchema(store); !*status) return nullptr;
    const StoreParams names{id.site.toUtf8(), id.unit.toUtf8()};
    // DO NOTHING keeps an existing unit's folder as first stored, which the next query compares
    // with this one.
    if (*status = store.exec("INSERT INTO kvr220_unit (site, unit, folder) VALUES ($1, $2, $3)"
                             " ON CONFLICT (site, unit) DO NOTHING",
                             {names[0], names[1], id.folder.toUtf8()});
        !*status)
        return nullptr;
    StoreRows rows;
    if (*status = store.exec(
            "SELECT unit_id, folder FROM kvr220_unit WHERE site = $1 AND unit = $2", names, &rows);
        !*status)
        return nullptr;
    // Exactly one row is expected for the site and unit; a folder other than this one means
    // another folder already feeds the unit, and the attach is refused.
    if (rows.count() != 1 || rows.text(0, 1) != id.folder) {
        *status =
            storeFailure(Code::Refused, store.server(),
                         L(u"l'unità %1 del sito %2 riceve già gli eventi di un'altra cartella")
                             .arg(id.unit, id.site),
                         {});
        return nullptr;
    }
    // The temporary table belongs to this connection's session, so making it once here serves
    // every later pass.
    if (*status = store.exec(kIncoming); !*status) return nullptr;
    // The constructor is private, hence new rather than std::make_unique.
    return std::unique_ptr<StoreSync>(new StoreSync(store, paths, key, rows.text(0, 0).toInt()));
}

Status StoreSync::syncAll(SyncCounts* counts) {
    QStringList keys;
    // The widest date range asks for every day file; each key joins DataTrattini's day text and
    // the file's path with '|', split again by pass().
    for (const DayFile& day :
         dayFilesInRange(paths_, QStringLiteral("01/01/0001"), QStringLiteral("31/12/9999")))
        keys << DataTrattini(day.day) + u'|' + day.path;
    return pass(keys, true, counts);
}

Status StoreSync::syncDays(const QSet<QString>& dayKeys, SyncCounts* counts) {
    QStringList keys;
    // The path is built from the key; a key whose file does not exist is skipped by readDay().
    for (const QString& key : dayKeys) keys << key + u'|' + paths_.path(dayFilePath(key));
    // Sorting gives the files a stable order of reading; the set alone has none.
    keys.sort();
    return pass(keys, false, counts);
}

Status StoreSync::pass(const QStringList& dayFiles, bool wholeFolder, SyncCounts* counts) {
    const StoreParams unit{idParam(unitId_)};
    // flushed_ tells, at the end, whether any batch was committed during this pass.
    flushed_ = false;
    // The lock is taken outside the lambda, so a failure to lock returns before the unlock below.
    if (Status s = store_.exec(kLockUnit, unit); !s) return s;
    // Every return inside the lambda, early or not, lands at the cleanup that follows it.
    Status s = [&]() -> Status {
        QStringList keys;
        for (const QString& f : dayFiles) keys << f.section(u'|', 0, 0);
        QHash<QString, Mark> marks;
        if (Status read = readMarks(keys, wholeFolder, &marks); !read) return read;
        Batch batch;
        for (const QString& f : dayFiles) {
            // A stop keeps what was sent: the batch the server has is committed, the one being
            // read is read again next time.
            if (stopped()) return finish(counts);
            // section(u'|', 1) keeps the rest of the text, so a '|' inside the path does not cut
            // it.
            const QString key = f.section(u'|', 0, 0), path = f.section(u'|', 1);
            const auto mark = marks.constFind(key);
            const Mark* known = mark == marks.cend() ? nullptr : &*mark;
            if (Status read = readDay(key, path, known, batch, counts); !read) return read;
        }
        if (stopped()) return finish(counts);
        // Taken before flush() and finish() change the state: true only when nothing waits to be
        // sent, no batch was committed and none is open.
        const bool nothing =
            batch.data.rows() == 0 && batch.marks.isEmpty() && !flushed_ && !pending_.open;
        if (Status sent = flush(batch, counts); !sent) return sent;
        if (Status committed = finish(counts); !committed) return committed;
        if (Status mirrored = mirrorRegistry(wholeFolder, counts); !mirrored) return mirrored;
        // A pass that sent nothing still says that the unit was heard from.
        return nothing && wholeFolder ? store_.exec(kHeardFrom, unit) : Status::ok();
    }();
    // A failure with an insert still running: its end is waited for before anything else.
    if (pending_.open && pending_.inserting) (void)store_.collect();
    // The pending batch is dropped in every outcome; its marks count only if finish() committed
    // them.
    pending_ = {};
    // On a dead connection neither the rollback nor the unlock can run; PostgreSQL drops an open
    // transaction and session locks when the session ends.
    if (store_.alive()) {
        // A failure can leave a BEGIN open from flush() or mirrorRegistry(); rolling it back
        // discards the uncommitted batch, whose rows are read again next time.
        if (!s) (void)store_.exec("ROLLBACK");
        const Status unlocked = store_.exec(kUnlockUnit, unit);
        // A successful pass reports a failed unlock; a failed pass keeps its first error.
        if (s) s = unlocked;
    }
    return s;
}

Status StoreSync::readMarks(const QStringList& dayKeys, bool all, QHash<QString, Mark>* marks) {
    const auto take = [&](const StoreRows& rows) {
        for (int r = 0; r < rows.count(); ++r)
            marks->insert(rows.text(r, 0), {rows.bytes(r, 1).toLongLong(), rows.text(r, 2),
                                            rows.isNull(r, 3) ? QString() : rows.text(r, 3)});
    };
    StoreRows rows;
    if (all) {
        // A null $2 makes the query's IS NULL test true, so every mark of the unit comes back at
        // once.
        if (Status s = store_.exec(kMarks, {idParam(unitId_), QByteArray()}, &rows); !s) return s;
        take(rows);
        return Status::ok();
    }
    // One query per day file, each result merged into marks.
    for (const QString& key : dayKeys) {
        if (Status s = store_.exec(kMarks, {idParam(unitId_), key.toUtf8()}, &rows); !s) return s;
        take(rows);
    }
    return Status::ok();
}

Status StoreSync::readDay(const QString& dayKey, const QString& path, const Mark* mark,
                          Batch& batch, SyncCounts* counts) {
    const QFileInfo file(path);
    // A missing file sends nothing and leaves its stored mark as it is.
    if (!file.exists()) return Status::ok();
    const QString stamp = stampOf(file);
    // A file named like this one plus "-journal" stands for a write under way: the stamp is then
    // neither trusted nor stored.
    const bool journal = QFileInfo::exists(path + QStringLiteral("-journal"));
    // Unchanged since a pass took it whole.
    if (mark && !journal && !mark->stamp.isEmpty() && mark->stamp == stamp) return Status::ok();
    // A file last changed 1500 ms ago is not settled; one changed 2500 ms ago, with no journal,
    // is.
    const bool settled =
        !journal &&
        QDateTime::currentMSecsSinceEpoch() - file.lastModified().toMSecsSinceEpoch() > kSettledMs;

    Status s;
    auto db = Database::OpenDatabase(path, key_, &s, OpenMode::ReadOnly);
    if (!db) {
        // A file gone before the open counts as nothing; any other failure lists it as unreadable
        // and the pass goes on.
        if (s.code() != Code::NotFound) counts->unreadable << path;
        return Status::ok();
    }
    // Counted only once opened, so a file skipped by its stamp is not.
    ++counts->files;
    // Their order is the order of last[]: 0 the user number, 1 the date, 2 the time, 3 the user
    // flag, 4 the channel, 5 the channel flag.
    const QString fields = QStringLiteral("NumUte, Data, Ora, AbUte, Canale, AbCh");
    // The row at the mark must still be the event taken there; otherwise the file is not the one
    // the store took rows from, and it is read from its start.
    Mark taken;
    // taken starts at row 0 with no event, so a failed prepare, a missing row or a different event
    // all leave the file to be read from its first row.
    if (mark && mark->lastRow > 0) {
        auto at = PreparedStatement::prepare(
            *db,
            {QStringLiteral("SELECT %1 FROM Eventi WHERE rowid = CAST(? AS INTEGER)").arg(fields),
             {QString::number(mark->lastRow)}},
            &s);
        if (at && at->next()) {
            const auto t = [&](int c) { return QString::fromUtf8(at->text(c)); };
            if (eventIdentity(t(0), t(1), t(2), t(3), t(4), t(5)) == mark->lastEvent)
                taken = {mark->lastRow, mark->lastEvent, {}};
        }
    }
    // Rows come in rowid order from just after taken.lastRow, so the mark means that every row up
    // to it was taken.
    auto rows = PreparedStatement::prepare(
        *db,
        {QStringLiteral("SELECT rowid, %1 FROM Eventi WHERE rowid > CAST(? AS INTEGER) "
                        "ORDER BY rowid")
             .arg(fields),
         {QString::number(taken.lastRow)}},
        &s);
    if (!rows) {
        counts->unreadable << path;
        return Status::ok();
    }
    // The fields of the last row read, for the mark: kept in buffers that keep their memory.
    std::array<QByteArray, 6> last;
    // Builds the identity of the last row read, valid or not, so the mark names the row it stands
    // at.
    const auto lastEvent = [&] {
        const auto t = [&](int c) { return QString::fromUtf8(last[std::size_t(c)]); };
        return eventIdentity(t(0), t(1), t(2), t(3), t(4), t(5));
    };
    bool any = false;
    while (rows->next()) {
        any = true;
        ++counts->rows;
        // The mark moves over invalid rows too, so they are not read again.
        taken.lastRow = rows->text(0).toLongLong();
        for (int c = 0; c < 6; ++c) {
            last[std::size_t(c)].resize(0);
            last[std::size_t(c)].append(rows->text(c + 1));
        }
        const std::optional<std::pair<qint32, int>> day = dayOf(last[1]);
        const std::optional<int> seconds = secondsOf(last[2]);
        // A bad date or time, or a text with a zero byte or not in UTF-8, counts the row as
        // invalid and sends nothing of it.
        if (!day || !seconds || !sendable(last[0]) || !sendable(last[3]) || !sendable(last[4]) ||
            !sendable(last[5])) {
            ++counts->invalid;
        } else {
            // Six fields per row, in kCopyIncoming's column order.
            batch.data.row(6);
            batch.data.date(day->first);
            batch.data.time(*seconds);
            batch.data.text(last[0]);
            batch.data.text(last[3]);
            batch.data.text(last[4]);
            batch.data.text(last[5]);
            batch.months.insert(day->second);
        }
        // A full batch is sent with a mark at the row just read, so a pass stopped or killed after
        // its commit resumes after that row.
        if (batch.data.rows() >= batchRows_) {
            taken.lastEvent = lastEvent();
            batch.setMark(dayKey, taken);
            if (Status sent = flush(batch, counts); !sent) return sent;
            // The batch just sent stays pending; pass() commits it through finish() when it sees
            // the stop.
            if (stopped()) return Status::ok();
        }
    }
    // A stepping error ends the loop like the end of the rows; status() tells the two apart.
    const bool whole = rows->status().isOk();
    if (!whole) counts->unreadable << path;
    if (any) taken.lastEvent = lastEvent();
    // Read to its end: the next pass skips it while its size and time stay the same.
    taken.stamp = whole && settled ? stamp : QString();
    // A mark equal to the stored one is not rewritten, so an unchanged file adds nothing to the
    // batch; a new stamp alone is enough to rewrite it.
    if (!mark || mark->lastRow != taken.lastRow || mark->lastEvent != taken.lastEvent ||
        mark->stamp != taken.stamp)
        batch.setMark(dayKey, taken);
    return Status::ok();
}

Status StoreSync::flush(Batch& batch, SyncCounts* counts) {
    // An empty batch leaves an open transaction as it is.
    if (batch.data.rows() == 0 && batch.marks.isEmpty()) return Status::ok();
    // The previous batch is committed first, so at most one batch is ever uncommitted.
    if (Status s = finish(counts); !s) return s;
    // A month's partition is made in a transaction of its own: the batch's does not keep the
    // events' table locked while it runs.
    for (const int month : batch.months) {
        // months_ lasts across this object's passes, so each partition is asked for at most once
        // per object.
        if (months_.contains(month)) continue;
        // 202403 gives "2024-03-01".
        const QByteArray first = QStringLiteral("%1-%2-01")
                                     .arg(month / 100, 4, 10, QLatin1Char('0'))
                                     .arg(month % 100, 2, 10, QLatin1Char('0'))
                                     .toLatin1();
        if (Status s = store_.exec("SELECT kvr220_add_month($1::date)", {first}); !s) return s;
        months_.insert(month);
    }
    if (Status s = store_.exec("BEGIN"); !s) return s;
    pending_.open = true;
    // The marks move to pending_ and are written only by finish(), in the same transaction as the
    // rows.
    pending_.marks = std::move(batch.marks);
    // A batch of marks alone, its rows all invalid or only a stamp changed, opens a transaction
    // without a copy.
    pending_.inserting = batch.data.rows() > 0;
    if (pending_.inserting) {
        if (Status s = store_.copyIn(kCopyIncoming, batch.data.finished()); !s) return s;
        // The insert runs on the server while the next batch is read: finish() waits for it.
        if (Status s = store_.send(kInsertEvents, {idParam(unitId_)}); !s) return s;
    }
    batch.clear();
    return Status::ok();
}

Status StoreSync::finish(SyncCounts* counts) {
    if (!pending_.open) return Status::ok();
    // Cleared first, so that after a failure below a later finish() commits nothing; pass() then
    // rolls back.
    pending_.open = false;
    qint64 added = 0;
    if (pending_.inserting) {
        StoreRows inserted;
        // Waits for the insert started by flush(); changed() is the count of events it added.
        if (Status s = store_.collect(&inserted); !s) return s;
        added = inserted.changed();
    }
    const StoreParams unit{idParam(unitId_)};
    for (const auto& [key, mark] : pending_.marks) {
        // The empty literal prefix makes the event text non-null even when empty, unlike orNull()
        // for the stamp.
        if (Status s = store_.exec(kSetMark,
                                   {unit[0], key.toUtf8(), QByteArray::number(mark.lastRow),
                                    QByteArray("") + mark.lastEvent.toUtf8(), orNull(mark.stamp)});
            !s)
            return s;
    }
    if (Status s = store_.exec(kHeardFrom, unit); !s) return s;
    if (Status s = store_.exec("COMMIT"); !s) return s;
    // Counted only after the commit, so a failed batch adds nothing.
    counts->added += added;
    flushed_ = true;
    return Status::ok();
}

Status StoreSync::mirrorRegistry(bool always, SyncCounts* counts) {
    const QFileInfo file(paths_.path(kAnagrafico));
    // A missing registry stamps as "-", so losing the file is noticed once too.
    const QString stamp = file.exists() ? stampOf(file) : QStringLiteral("-");
    // A whole-folder pass always checks; a day pass only when the file's stamp moved since this
    // object last mirrored it.
    if (!always && stamp == registryStamp_) return Status::ok();
    std::vector<RegistryUser> users;
    if (Status s = readRegistryUsers(paths_, key_, &users); !s) {
        // The events go on without it; the registry is tried again at the next pass.
        counts->unreadable << file.filePath();
        return Status::ok();
    }
    // Each field is prefixed by its length, so the fields "ab", "c" and "a", "bc" digest
    // differently.
    QCryptographicHash digest(QCryptographicHash::Sha256);
    for (const RegistryUser& user : users) {
        for (const QByteArray& field : user) {
            digest.addData(QByteArray::number(field.size()) + ':');
            digest.addData(field);
        }
    }
    const QByteArray hex = digest.result().toHex();
    const StoreParams unit{idParam(unitId_)};
    StoreRows rows;
    if (Status s = store_.exec("SELECT digest FROM kvr220_registry WHERE unit_id = $1::integer",
                               unit, &rows);
        !s)
        return s;
    // The stored digest matches: only the stamp is updated, and no transaction is opened.
    if (rows.count() == 1 && rows.bytes(0, 0) == hex) {
        registryStamp_ = stamp;
        return Status::ok();
    }
    CopyData data;
    for (const RegistryUser& user : users) {
        // A user with a field that cannot be sent is left out of the copy but is still part of the
        // digest.
        if (!std::all_of(user.begin(), user.end(), [](const QByteArray& f) { return sendable(f); }))
            continue;
        // Ten columns: the unit id, then each of the user's fields in the COPY's column order.
        data.row(10);
        data.integer(unitId_);
        for (const QByteArray& field : user) data.text(field);
    }
    if (Status s = store_.exec("BEGIN"); !s) return s;
    // The delete, the copy and the new digest commit together in one transaction.
    if (Status s = store_.exec("DELETE FROM kvr220_user WHERE unit_id = $1::integer", unit); !s)
        return s;
    if (Status s = store_.copyIn(
            "COPY kvr220_user (unit_id, user_number, user_flag, channel_a, channel_b, channel_c,"
            " channel_d, surname, name, note) FROM STDIN (FORMAT binary)",
            data.finished());
        !s)
        return s;
    if (Status s = store_.exec(
            "INSERT INTO kvr220_registry (unit_id, digest) VALUES ($1::integer, $2)"
            " ON CONFLICT (unit_id) DO UPDATE SET digest = EXCLUDED.digest, refreshed = now()",
            {unit[0], hex});
        !s)
        return s;
    if (Status s = store_.exec("COMMIT"); !s) return s;
    registryStamp_ = stamp;
    // users counts only the rows copied, not the users left out.
    counts->users = data.rows();
    return Status::ok();
}

}  // namespace kvr
