#include "events/todayevents.h"

#include <QFileInfo>
#include <algorithm>

#include "base/lingua.h"
#include "events/eventline.h"
#include "events/lastevents.h"

namespace kvr {

namespace {

// The day file's highest row id: it grows with every appended row and costs one lookup at the
// end of the table's b-tree, however long the day.
const QString kUltimaRiga = QStringLiteral("SELECT max(rowid) FROM Eventi");

const QString kX = QStringLiteral("X");

}  // namespace

TodayEvents::TodayEvents(AppPaths paths, DbKey key)
    : paths_(std::move(paths)),
      key_(key),
      snapshot_(paths_, std::move(key), WorkFileKind::TodayUsers) {}

TodayEvents::~TodayEvents() {
    close();
}

Status TodayEvents::open(const QString& dayKey) {
    close();
    failedFile_.clear();
    dayPath_ = paths_.path(dayFilePath(dayKey));

    // Without names the events can still be shown.
    Status first = snapshot_.take();
    if (!first) failedFile_ = snapshot_.failedFile();

    if (!QFileInfo(dayPath_).isFile()) return first;

    Status opened;
    day_ = Database::OpenDatabase(dayPath_, key_, &opened, OpenMode::ReadOnly);
    if (!day_) {
        first = opened;
        failedFile_ = dayPath_;
    }
    return first;
}

void TodayEvents::setRowCount(int n) {
    n = std::max(n, 0);
    if (n == rowCount_) return;
    rowCount_ = n;
    shown_ = 0;
    rows_.clear();
    events_.clear();
}

bool TodayEvents::refresh(Status* status) {
    if (status) *status = Status::ok();
    if (!day_ || rowCount_ == 0) return false;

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
    std::vector<EventReportRow> events = readLastEvents(*day_, rowCount_, &s);
    if (!s) return fail(s);
    // A row stored between the two reads is already in the set; the next refresh then sees a
    // higher mark and fills once more with the same rows, which is harmless.
    shown_ = mark;
    snapshot_.nameEvents(events);
    rows_.assign(events.size(), TodayRow{});
    for (std::size_t i = 0; i < events.size(); ++i) rows_[i] = row(int(i + 1), events[i]);
    events_ = std::move(events);
    return true;
}

TodayRow TodayEvents::row(int numero, const EventReportRow& e) const {
    TodayRow r;
    r.numero = QString::number(numero);
    r.numUte = e.NumUte;
    r.nominativo = snapshot_.contains(e.NumUte) ? e.Cognome + QLatin1Char(' ') + e.Nome
                                                : QStringLiteral(" ");
    r.dataOra = e.Data + QStringLiteral(" - ") + e.Ora;
    r.informazione = eventInformation(e.AbUte, e.Canale, e.AbCh);
    return r;
}

QString eventInformation(const QString& abUte, const QString& canale, const QString& abCh) {
    if (abUte == kX) return L(u"CODICE DISABILITATO");
    QString text = L(u"CANALE ") + canale;
    if (abCh == kX) text += L(u" DISABILITATO");
    return text;
}

QString eventSummary(const EventRow& row) {
    return row.Data + QStringLiteral(" - ") + row.Ora + QStringLiteral("  ") + row.NumUte +
           QStringLiteral("  ") + eventInformation(row.AbUte, row.Canale, row.AbCh);
}

void TodayEvents::close() {
    day_.reset();
    snapshot_.drop();
    rows_.clear();
    events_.clear();
    shown_ = 0;
}

}  // namespace kvr
