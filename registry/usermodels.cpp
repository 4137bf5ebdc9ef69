/*
 * Backs the user grid and the search-box lists with Qt item models that read a Recordset in place
 * rather than holding rows of their own. setRecordset resets the model around the swap, runs the
 * caller's change on the new set, then caches each shown field's index by name, so data() needs
 * only that index and the row. The grid writes a typed surname, name or note back through Edit,
 * SetField and Update at the row's position and reports the outcome with cellWritten or
 * writeFailed. The search list shows one field and gives the user number under Qt::UserRole.
 */
#include "registry/usermodels.h"

#include "base/lingua.h"

namespace kvr {

namespace {

using Colonna = UserGridModel::Colonna;
// Tied to the enum's NumColonne, so kFields and field_ always have one slot per grid column.
constexpr int kColumns = UserGridModel::NumColonne;

// The field shown in each grid column, in column order.
constexpr UserField kFields[kColumns] = {UserField::NumUte, UserField::ChA,  UserField::ChB,
                                         UserField::ChC,    UserField::ChD,  UserField::Cognome,
                                         UserField::Nome,   UserField::Note, UserField::UteAb};

// Typed columns and the user number are left-aligned; the four channel flags and the disabled flag
// are centred, so column ChA gives AlignHCenter | AlignVCenter.
Qt::Alignment alignment(int column) {
    return (UserGridModel::editable(column) || column == Colonna::NumUte ? Qt::AlignLeft
                                                                         : Qt::AlignHCenter) |
           Qt::AlignVCenter;
}

}  // namespace

bool UserGridModel::editable(int column) {
    return column == Colonna::Cognome || column == Colonna::Nome || column == Colonna::Note;
}

QString UserGridModel::header(int column) {
    switch (column) {
        case Colonna::NumUte:
            return L(u"Numero Utente");
        case Colonna::ChA:
        case Colonna::ChB:
        case Colonna::ChC:
        case Colonna::ChD:
            // The table's "ChA".."ChD" in capitals.
            return L(userFieldName(kFields[column])).toUpper();
        case Colonna::Cognome:
            return L(u"Cognome Utente");
        case Colonna::Nome:
            return L(u"Nome Utente");
        case Colonna::Note:
            return L(u"Informazioni Aggiuntive");
        // Covers UteAb and any column number outside the enum.
        default:
            return L(u"Disabilitato");
    }
}

UserGridModel::UserGridModel(QObject* parent) : QAbstractTableModel(parent) {}

// The reset brackets both the swap and `change`, so views drop their rows before the set is
// requeried; a field the set lacks gets -1 and its column shows empty.
void UserGridModel::setRecordset(Recordset* rs, const std::function<void()>& change) {
    beginResetModel();
    rs_ = rs;
    if (change) change();
    for (int c = 0; c < kColumns; ++c)
        field_[c] = rs_ ? rs_->FieldIndex(userFieldName(kFields[c])) : -1;
    endResetModel();
}

int UserGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children, and no record set means no rows.
    return parent.isValid() || !rs_ ? 0 : rs_->RecordCount();
}

int UserGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant UserGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rs_) return {};
    // Alignment is answered for every column before the role filter, even one whose field is
    // missing.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(alignment(index.column()));
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int field = field_[index.column()];
    // The row is checked against the current record count, which can shrink after the view last
    // asked.
    if (field < 0 || index.row() >= rs_->RecordCount()) return {};
    return rs_->value(index.row(), field);
}

Qt::ItemFlags UserGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && editable(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool UserGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !editable(index.column())) return false;
    const int row = index.row();
    const int field = field_[index.column()];
    if (!rs_ || field < 0 || row >= rs_->RecordCount()) return false;
    const QString text = value.toString();
    // Equal text skips the write but still returns true and emits dataChanged below.
    if (rs_->value(row, field) != text) {
        // Edit and Update act on the current record, so the set is moved to the row first.
        rs_->setAbsolutePosition(row);
        Status s = rs_->Edit();
        if (s) {
            rs_->SetField(rs_->FieldNames()[field], text);
            s = rs_->Update();
        }
        // A failure in either Edit or Update cancels the pending edit, and returning false leaves
        // the cell showing the stored value.
        if (!s) {
            rs_->CancelUpdate();
            emit writeFailed(s);
            return false;
        }
        emit cellWritten(rs_->FieldNames()[field]);
    }
    emit dataChanged(index, index);
    return true;
}

QVariant UserGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal headers are given; vertical sections and out-of-range columns return an
    // empty value.
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
    return role == Qt::DisplayRole ? QVariant(header(section)) : QVariant();
}

SearchListModel::SearchListModel(UserField field, QObject* parent)
    : QAbstractListModel(parent), field_(field) {}

void SearchListModel::setRecordset(Recordset* rs, const std::function<void()>& change) {
    beginResetModel();
    rs_ = rs;
    if (change) change();
    // Both indexes are cached by name; -1 makes data() return an empty string for that role.
    text_ = rs_ ? rs_->FieldIndex(userFieldName(field_)) : -1;
    number_ = rs_ ? rs_->FieldIndex(userFieldName(UserField::NumUte)) : -1;
    endResetModel();
}

// FindFirst moves the record set's current position, and that position is then read back as the
// list row.
int SearchListModel::rowOf(const QString& numUte) {
    // The number is a value to find among the entries, never part of a query.
    if (!rs_ || !rs_->FindFirst(userNumber(numUte))) return -1;
    return rs_->AbsolutePosition();
}

int SearchListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rs_ ? 0 : rs_->RecordCount();
}

QVariant SearchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rs_ || index.row() >= rs_->RecordCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return text_ < 0 ? QString() : rs_->value(index.row(), text_);
    // Qt::UserRole carries the user number, so a chosen entry identifies its user whatever field
    // it displays.
    if (role == Qt::UserRole) return number_ < 0 ? QString() : rs_->value(index.row(), number_);
    return {};
}

}  // namespace kvr
