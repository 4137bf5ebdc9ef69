/*
 * Shows a TodayEvents' rows in a grid of kColumns columns, reading them through a reference on
 * every data() call. setRows() fixes how many grid rows exist, whatever the number of events.
 * refilled() tells the view to repaint every cell after the content was refilled, and rows past
 * the events held show nothing. Headings and cells take their alignment from the same function, so
 * the N° column is right-aligned in both.
 */
#include "events/todaygridmodel.h"

#include "base/lingua.h"
#include "events/todayevents.h"

namespace kvr {

namespace {

// These keys go through L() each time a heading is asked for.
constexpr const char16_t* kHeaders[TodayGridModel::kColumns] = {u"N°", u"Utente", u"Nominativo",
                                                                u"Data - Ora", u"Informazione"};

Qt::Alignment alignment(int column) {
    return (column == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

}  // namespace

QString TodayGridModel::header(int column) {
    return L(QStringView(kHeaders[column]));
}

TodayGridModel::TodayGridModel(const TodayEvents& content, QObject* parent)
    : QAbstractTableModel(parent), content_(content) {}

void TodayGridModel::setRows(int n) {
    // A reset is made only when the count changes, since a reset makes the view rebuild.
    if (n == rows_) return;
    beginResetModel();
    rows_ = n;
    endResetModel();
}

void TodayGridModel::refilled() {
    // One dataChanged covers the whole grid: with 20 rows, from (0, 0) to (19, 4). The guard
    // avoids an index at row -1.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, kColumns - 1));
}

int TodayGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TodayGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant TodayGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(index.column()));
    if (role != Qt::DisplayRole) return {};
    const auto& rows = content_.rows();
    if (std::size_t(index.row()) >= rows.size()) return {};  // after the last event
    const TodayRow& r = rows[std::size_t(index.row())];
    switch (index.column()) {
        case 0:
            return r.numero;
        case 1:
            return r.numUte;
        case 2:
            return r.nominativo;
        case 3:
            return r.dataOra;
        // The default covers column 4, the last one.
        default:
            return r.informazione;
    }
}

QVariant TodayGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    switch (role) {
        case Qt::DisplayRole:
            return header(section);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(alignment(section));
        default:
            return {};
    }
}

}  // namespace kvr
