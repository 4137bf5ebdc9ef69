#pragma once
// What the user list editor shows, without the window: the grid of the registry's users and the
// lists of the two search boxes. Both read straight from record sets of the working copy, with
// no copy of their own, so a repaint reads only the rows on screen.

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QString>
#include <QStringView>
#include <functional>

#include "base/status.h"
#include "db/database.h"
#include "db/usertable.h"

namespace kvr {

// The grid: one row per user of table Utenti. Surname, name and note can be typed into; a typed
// cell is written through to the working copy at once.
class UserGridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // Grid columns, in order.
    enum Colonna { NumUte, ChA, ChB, ChC, ChD, Cognome, Nome, Note, UteAb, NumColonne };

    // Whether the operator types into the column: surname, name and note.
    static bool editable(int column);
    // The column's caption in the current language.
    static QString header(int column);

    explicit UserGridModel(QObject* parent = nullptr);

    // Shows `rs` (nullptr: no rows) after `change` has run on it.
    void setRecordset(Recordset* rs, const std::function<void()>& change = {});

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes a typed cell to the working copy; the same text again writes nothing. False (and
    // writeFailed) when the write failed: the cell keeps its text.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  signals:
    // A typed text was written to field `field` ("Cognome", "Nome" or "Note").
    void cellWritten(const QString& field);
    void writeFailed(const Status& status);

  private:
    Recordset* rs_ = nullptr;
    int field_[NumColonne] = {};
};

// A search box's list: one field of its record set, with the user number as the value of each
// entry (Qt::UserRole).
class SearchListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    SearchListModel(UserField field, QObject* parent = nullptr);

    // Shows `rs` (nullptr: no entries) after `change` has run on it.
    void setRecordset(Recordset* rs, const std::function<void()>& change = {});
    // The entry of user `numUte`; -1 when the user is not in the list.
    int rowOf(const QString& numUte);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    UserField field_;
    Recordset* rs_ = nullptr;
    int text_ = -1, number_ = -1;
};

}  // namespace kvr
