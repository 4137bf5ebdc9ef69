#pragma once
// The grid of the today's-events window, without the window: its rows read straight from the
// content (TodayEvents), with no copy of their own, so a fill costs what the content's fill
// costs and a repaint touches only the rows on screen.

#include <QAbstractTableModel>

namespace kvr {

class TodayEvents;

class TodayGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Columns: N°, Utente, Nominativo, Data - Ora, Informazione.
    static constexpr int kColumns = 5;
    // The column's caption in the current language.
    static QString header(int column);

    // `content` must outlive the model.
    explicit TodayGridModel(const TodayEvents& content, QObject* parent = nullptr);

    // The grid gets its event rows when the first fill is due (and again if the count
    // changes); the rows after the day's last event stay empty.
    void setRows(int n);
    // The content was filled again: every row is repainted from it.
    void refilled();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    const TodayEvents& content_;
    int rows_ = 0;
};

}  // namespace kvr
