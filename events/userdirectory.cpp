/*
 * open() copies the registry into a snapshot and fills the directory from it. One pass over the
 * numbers fills the number list and the names hash; two ordered reads then fill the surname and
 * first-name lists. Any failure clears all four, so after open() the directory is either fully
 * read or empty. close() only drops the snapshot and keeps the lists.
 */
#include "events/userdirectory.h"

namespace kvr {

UserDirectory::UserDirectory(AppPaths paths, DbKey key)
    : snapshot_(std::move(paths), std::move(key), WorkFileKind::SearchUsers) {}

UserDirectory::~UserDirectory() {
    close();
}

Status UserDirectory::open() {
    close();
    // Lists from an earlier open are emptied first, so a second open does not append to them.
    clearLists();
    Status s = snapshot_.take();
    if (s) s = readLists();
    if (!s) clearLists();
    return s;
}

Status UserDirectory::readLists() {
    const QStringList& numbers = snapshot_.numbers();
    numeri_.reserve(std::size_t(numbers.size()));
    names_.reserve(numbers.size());
    for (const QString& numUte : numbers) {
        // In the number list the text shown is the number itself.
        numeri_.push_back({numUte, numUte});
        const RegistrySnapshot::Names n = snapshot_.names(numUte);
        names_.insert(numUte.toUtf8(), {n.cognome.toUtf8(), n.nome.toUtf8()});
    }
    const auto list = [this](UserOrder order, UserField text, std::vector<Entry>* entries) {
        std::vector<UserRow> rows;
        const Status s = snapshot_.read(order, {UserField::NumUte, text}, &rows);
        entries->reserve(rows.size());
        for (const UserRow& r : rows) entries->push_back({r[text], r.NumUte});
        return s;
    };
    // The first-name list is read only when the surname list was read without a failure.
    if (Status s = list(UserOrder::Surname, UserField::Cognome, &cognomi_); !s) return s;
    return list(UserOrder::Name, UserField::Nome, &nomi_);
}

void UserDirectory::clearLists() {
    numeri_.clear();
    cognomi_.clear();
    nomi_.clear();
    names_.clear();
}

void UserDirectory::close() {
    // The lists stay: the window shows them until it closes.
    snapshot_.drop();
}

}  // namespace kvr
