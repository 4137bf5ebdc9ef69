#include "events/resultgridmodel.h"

#include <QMetaObject>
#include <algorithm>
#include <limits>

namespace kvr {

ResultGridModel::ResultGridModel(QObject* parent) : QAbstractTableModel(parent) {}

ResultGridModel::~ResultGridModel() = default;

void ResultGridModel::setReader(std::unique_ptr<ResultReader> reader) {
    beginResetModel();
    pages_.clear();
    reader_ = std::move(reader);
    rowsRead_ = 0;
    failed_ = false;
    endResetModel();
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
    const qint64 first = index - index % kPageRows;
    auto it =
        std::find_if(pages_.begin(), pages_.end(), [&](const Page& p) { return p.first == first; });
    if (it != pages_.end()) {
        pages_.splice(pages_.begin(), pages_, it);
    } else {
        if (failed_) return nullptr;
        Page page{first, {}};
        if (Status s = reader_->read(first, kPageRows, &page.rows); !s) {
            failed_ = true;
            // Told after the paint that asked, not from inside it.
            auto* self = const_cast<ResultGridModel*>(this);
            QMetaObject::invokeMethod(
                self, [self, s] { emit self->readFailed(s); }, Qt::QueuedConnection);
            return nullptr;
        }
        rowsRead_ += qint64(page.rows.size());
        pages_.push_front(std::move(page));
        if (int(pages_.size()) > kPagesKept) pages_.pop_back();
    }
    const std::vector<Row>& rows = pages_.front().rows;
    const auto offset = std::size_t(index - first);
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
