#pragma once
// The grid of the search window, without the window: the rows of the result file read as they
// are scrolled into view, a page at a time, with the last few pages kept. Opening a result of
// any size reads one number; memory holds a few hundred rows, never the result.
//
// The grid can be sorted by a column (sort(), which a click on a header asks for): the model
// then keeps the order of the rows' numbers (8 bytes a row) and reads each page through it. The
// result file is never changed, so the printout and the export keep its time order. The order
// chosen stays for the next result; column -1 is the file's order again.

#include <QAbstractTableModel>
#include <array>
#include <list>
#include <memory>
#include <vector>

#include "base/status.h"
#include "events/searchresult.h"

namespace kvr {

class ResultGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kPageRows = 128;
    static constexpr int kPagesKept = 16;

    explicit ResultGridModel(QObject* parent = nullptr);
    ~ResultGridModel() override;

    // Shows the rows of `reader` (nullptr: none), which the model keeps.
    void setReader(std::unique_ptr<ResultReader> reader);
    bool hasRows() const { return rowCount() > 0; }
    // Rows read from the file so far, and pages held now: what scrolling has cost.
    qint64 rowsRead() const { return rowsRead_; }
    int pagesHeld() const { return int(pages_.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Orders the rows by `column` (ResultReader::order); -1 shows them in the file's order. The
    // rows the view holds (its current row, its selection) stay on the same events.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

  signals:
    // The result file could not be read; said once per reader.
    void readFailed(const Status& status);

  private:
    using Row = std::array<QString, kResultColumns>;
    struct Page {
        qint64 first;
        std::vector<Row> rows;
    };
    const Row* row(qint64 index) const;
    // Makes order_ for sortColumn_ from the reader; on a failure the file's order, told.
    void makeOrder();
    // The number in the file of the row shown at `index`.
    qint64 fileRow(qint64 index) const;
    void tellFailure(const Status& s) const;

    std::unique_ptr<ResultReader> reader_;
    // Most recently used first.
    mutable std::list<Page> pages_;
    mutable qint64 rowsRead_ = 0;
    mutable bool failed_ = false;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    // The file's row numbers in the order shown; empty for the file's own order.
    std::vector<qint64> order_;
};

}  // namespace kvr
