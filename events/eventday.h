#pragma once
// One day file open for appending events: "\Archivi\Eventi_DD-MM-YYYY.kvr", made from the
// template when missing. Rows are only ever appended; a file is never deleted or rewritten.

#include <QSet>
#include <memory>

#include "base/paths.h"
#include "db/database.h"
#include "events/eventline.h"

namespace kvr {

class EventDay {
  public:
    // Opens (creating from the template when missing) the day file of `key` (DD-MM-YYYY).
    static std::unique_ptr<EventDay> open(const AppPaths& paths, const DbKey& dbKey,
                                          const QString& key, Status* status);

    const QString& key() const { return key_; }
    Database& database() { return *db_; }

    // Appends one row. Outside a transaction the row is committed (on disk) when this returns.
    Status append(const EventRow& row);
    // Whether the file holds this event (eventIdentity: every event is stored once). The first
    // call reads the identities of the file's events; later ones look them up. Nothing when the
    // file cannot be read: a caller must not take that for "not there".
    std::optional<bool> contains(const EventRow& row);
    // Why the last contains() gave nothing.
    const Status& readStatus() const { return readStatus_; }

    Status begin() { return db_->BeginTrans(); }
    Status commit() { return db_->CommitTrans(); }

  private:
    EventDay(std::unique_ptr<Database> db, QString key)
        : db_(std::move(db)), key_(std::move(key)) {}
    std::unique_ptr<Database> db_;
    QString key_;
    std::optional<QSet<QString>> present_;
    Status readStatus_;
};

// Adds the identities (eventIdentity) of every event of the day file `db` to `identities`.
Status readIdentities(Database& db, QSet<QString>& identities);

}  // namespace kvr
