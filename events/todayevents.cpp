#include "events/todayevents.h"

#include <QFileInfo>
#include <algorithm>

#include "base/fileops.h"
#include "base/lingua.h"
#include "events/eventline.h"

namespace kvr {

namespace {

// The day file's highest row id: it grows with every appended row and costs one lookup at the
// end of the table's b-tree, however long the day.
const QString kUltimaRiga = QStringLiteral("SELECT max(rowid) FROM Eventi");

// The last events in "Data, Ora" order (ties in order of arrival), newest first. The index
// Eventi_Data_Ora holds (Data, Ora, rowid), so this walks it backwards and stops after LIMIT
// rows: no sort, no read of the rest of the day.
const QString kUltimiEventi = QStringLiteral(
    "SELECT NumUte, Data, Ora, AbUte, Canale, AbCh FROM Eventi "
    "ORDER BY Data DESC, Ora DESC, rowid DESC LIMIT ?");

const QString kX = QStringLiteral("X");

}  // namespace

TodayEvents::TodayEvents(AppPaths paths, DbKey key)
    : paths_(std::move(paths)), key_(std::move(key)) {}

TodayEvents::~TodayEvents() {
    chiudi();
}

Status TodayEvents::apri(const QString& dayKey) {
    chiudi();
    failedFile_.clear();
    dayPath_ = paths_.path(dayFilePath(dayKey));

    Status first;
    const QString registry = paths_.path(kAnagrafico);
    Status copied = copyFileAtomic(registry, paths_.path(kAnaCon2));
    snapshotTaken_ = bool(copied);
    if (!copied && copied.code() != Code::NotFound) {
        // Without a copy there are no names; the events can still be shown.
        first = copied;
        failedFile_ = paths_.path(kAnaCon2);
    }

    if (!QFileInfo(dayPath_).isFile()) return first;

    Status opened;
    day_ = Database::OpenDatabase(dayPath_, key_, &opened);
    if (!day_) {
        first = opened;
        failedFile_ = dayPath_;
    }
    if (snapshotTaken_) {
        if (Status s = leggiNomi(); !s && first) {
            first = s;
            failedFile_ = registry;
        }
    }
    return first;
}

Status TodayEvents::leggiNomi() {
    nomi_.clear();
    Status s;
    auto db = Database::OpenDatabase(paths_.path(kAnaCon2), key_, &s);
    if (!db) return s;
    auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte, Cognome, Nome FROM Utenti")},
                                RecordsetType::Snapshot, &s);
    if (!rs) return s;
    nomi_.reserve(rs->RecordCount());
    // The first row of a number gives its names, as a search for the number would.
    for (int row = 0; row < rs->RecordCount(); ++row) {
        const QString numUte = rs->value(row, 0);
        if (!nomi_.contains(numUte))
            nomi_.insert(numUte, rs->value(row, 1) + QLatin1Char(' ') + rs->value(row, 2));
    }
    // The hash holds all the window needs; the snapshot file stays until the window closes.
    return Status::ok();
}

void TodayEvents::setNumRighe(int n) {
    n = std::max(n, 0);
    if (n == numRighe_) return;
    numRighe_ = n;
    shown_ = 0;
    rows_.clear();
}

bool TodayEvents::aggiorna(Status* status) {
    if (status) *status = Status::ok();
    if (!day_ || numRighe_ == 0) return false;

    auto fail = [&](const Status& s) {
        failedFile_ = dayPath_;
        if (status) *status = s;
        return false;
    };
    QString last;
    if (Status s = day_->QueryValue({kUltimaRiga}, &last); !s) return fail(s);
    const qint64 mark = last.toLongLong();  // an empty day gives an empty text, so 0
    if (mark <= shown_) return false;

    Status s;
    auto rs = day_->OpenRecordset({kUltimiEventi, {QString::number(numRighe_)}},
                                  RecordsetType::Snapshot, &s);
    if (!rs) return fail(s);
    // A row stored between the two reads is already in the set; the next refresh then sees a
    // higher mark and fills once more with the same rows, which is harmless.
    shown_ = mark;
    const int n = rs->RecordCount();
    rows_.assign(std::size_t(n), TodayRow{});
    for (int i = 0; i < n; ++i) rows_[std::size_t(n - 1 - i)] = riga(n - i, *rs, i);
    return true;
}

TodayRow TodayEvents::riga(int numero, const Recordset& rs, int row) const {
    // Columns of kUltimiEventi: NumUte, Data, Ora, AbUte, Canale, AbCh.
    TodayRow r;
    r.numero = QString::number(numero);
    r.numUte = rs.value(row, 0);
    r.nominativo = nomi_.value(r.numUte, QStringLiteral(" "));
    r.dataOra = rs.value(row, 1) + QStringLiteral(" - ") + rs.value(row, 2);
    if (rs.value(row, 3) == kX) {
        r.informazione = L(u"CODICE DISABILITATO");
    } else {
        r.informazione = L(u"CANALE ") + rs.value(row, 4);
        if (rs.value(row, 5) == kX) r.informazione += L(u" DISABILITATO");
    }
    return r;
}

void TodayEvents::chiudi() {
    day_.reset();
    nomi_.clear();
    rows_.clear();
    shown_ = 0;
    // A snapshot that cannot be deleted is copied over at the next opening.
    if (snapshotTaken_) (void)removeFile(paths_.path(kAnaCon2));
    snapshotTaken_ = false;
}

}  // namespace kvr
