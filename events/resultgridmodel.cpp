/*
 * Presents a ResultReader's rows to a Qt view, fetching them on demand from data() in pages of
 * kPageRows and keeping at most kPagesKept pages in a list ordered by most recent use. setReader()
 * and sort() both drop the pages and rebuild order_ through makeOrder(). row() then reads a
 * missing page either by file position or through a slice of order_. Read failures go through
 * tellFailure(), which sets failed_ so that later misses return nothing and posts readFailed()
 * once per reader.
 */
#include "events/resultgridmodel.h"

#include <QMetaObject>
#include <algorithm>
#include <limits>

namespace kvr {

ResultGridModel::ResultGridModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultGridModel::~ResultGridModel() = default;

void ResultGridModel::setReader(std::unique_ptr<ResultReader> reader) {
    // failed_ is cleared before makeOrder() so that a failure of the new reader's order is told
    // too. order_ is rebuilt for the kept sortColumn_, so a chosen sort carries over to the new
    // result.
    beginResetModel();
    pages_.clear();
    reader_ = std::move(reader);
    rowsRead_ = 0;
    failed_ = false;
    makeOrder();
    endResetModel();
}

void ResultGridModel::makeOrder() {
    order_.clear();
    if (!reader_ || sortColumn_ < 0) return;
    // ResultReader::order leaves order_ empty on any failure, so the rows are then shown in the
    // file's order.
    if (Status s = reader_->order(sortColumn_, sortOrder_, &order_); !s) tellFailure(s);
}

qint64 ResultGridModel::fileRow(qint64 index) const {
    // order_[index] is the file row shown at position index; with order_ empty the position is the
    // file row itself.
    return order_.empty() ? index : order_[std::size_t(index)];
}

void ResultGridModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kResultColumns) column = -1;
    // A repeat of the current sort does nothing, and so does asking for -1 again, whatever the
    // order.
    if (column == sortColumn_ && (column < 0 || order == sortOrder_)) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The events the view holds by index, by their number in the file.
    const QModelIndexList held = persistentIndexList();
    std::vector<qint64> heldRows;
    heldRows.reserve(std::size_t(held.size()));
    // The file rows are taken under the old order_, before sortColumn_ and order_ change.
    for (const QModelIndex& i : held) heldRows.push_back(fileRow(i.row()));
    sortColumn_ = column;
    sortOrder_ = order;
    pages_.clear();
    makeOrder();
    // Where each of them is now (a search through the order for each: the view holds a few).
    QModelIndexList moved;
    moved.reserve(held.size());
    for (qsizetype k = 0; k < held.size(); ++k) {
        qint64 now = heldRows[std::size_t(k)];
        if (!order_.empty())
            now = std::find(order_.begin(), order_.end(), now) - order_.begin();
        moved << index(int(now), held[k].column());
    }
    // Remapping the persistent indexes keeps the view's current row and selection on the same
    // events.
    changePersistentIndexList(held, moved);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultGridModel::tellFailure(const Status& s) const {
    if (failed_) return;
    failed_ = true;
    // Told after the paint or the click that asked, not from inside it.
    auto* self = const_cast<ResultGridModel*>(this);
    QMetaObject::invokeMethod(
        self, [self, s] { emit self->readFailed(s); }, Qt::QueuedConnection);
}

int ResultGridModel::rowCount(const QModelIndex& parent) const {
    // A view counts its rows in int; a result past that many rows shows its first ones.
    if (parent.isValid() || !reader_) return 0;
    return int(std::min<qint64>(reader_->count(), std::numeric_limits<int>::max()));
}

int ResultGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kResultColumns;
}

const ResultGridModel::Row* ResultGridModel::row(qint64 index) const {
    // first is the page's start: with kPageRows at 128, index 300 lies in the page starting at
    // 256, at offset 44.
    const qint64 first = index - index % kPageRows;
    auto it =
        std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.first == first; });
    if (it != pages_.end()) {
        // splice moves the found page to the front without copying its rows, which keeps pages_
        // most recently used first.
        pages_.splice(pages_.begin(), pages_, it);
    } else {
        // After a failure, only pages already held are served; no read is tried again until
        // setReader().
        if (failed_) return nullptr;
        Page page{first, {}};
        // When sorted, the page reads the file rows listed at positions first to first + 127 of
        // order_, or fewer at the end. For example, with 300 rows and first at 256, it reads 44.
        const Status s =
            order_.empty()
                ? reader_->read(first, kPageRows, &page.rows)
                : reader_->read(std::span<const qint64>(order_).subspan(
                                    std::size_t(first),
                                    std::min<std::size_t>(kPageRows, order_.size() - std::size_t(first))),
                                &page.rows);
        if (!s) {
            tellFailure(s);
            return nullptr;
        }
        rowsRead_ += qint64(page.rows.size());
        pages_.push_front(std::move(page));
        // Dropping the back discards the least recently used page, so at most 16 × 128 = 2048 rows
        // are held.
        if (int(pages_.size()) > kPagesKept) pages_.pop_back();
    }
    const std::vector<Row>& rows = pages_.front().rows;
    const auto offset = std::size_t(index - first);
    // A short page yields nullptr past its rows, and data() then shows an empty string.
    return offset < rows.size() ? &rows[offset] : nullptr;
}

QVariant ResultGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !reader_ || role != Qt::DisplayRole) return {};
    const Row* r = row(index.row());
    return r ? (*r)[std::size_t(index.column())] : QString();
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumns ||
        role != Qt::DisplayRole)
        return {};
    return resultHeading(section);
}

}  // namespace kvr
