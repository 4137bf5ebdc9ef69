#include "events/searchresult.h"

#include "base/fileops.h"
#include "base/lingua.h"
#include "db/schema.h"

namespace kvr {

namespace {

const QString kColumns = QStringLiteral("NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, Ora");

// Whether the result has columns Sito and Unita: a search of the central store's.
Status withPlaces(Database& db, bool* places) {
    QString table;
    const Status s = db.QueryValue(
        {QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Eventi'")},
        &table);
    *places = table.contains(QLatin1String("Sito TEXT"));
    return s;
}

}  // namespace

QString resultHeading(int column) {
    switch (column) {
        case 0:
            return L(u"Numero Utente");
        case 1:
            return L(u"Cognome Utente");
        case 2:
            return L(u"Nome Utente");
        case 3:
            return L(u"Disabilitato");
        case 4:
            return L(u"CH");
        case 5:
            return L(u"CH") + u' ' + L(u"Disabilitato");
        case 6:
            return L(u"Data");
        default:
            return L(u"Ora");
    }
}

QStringList resultHeadings() {
    QStringList headings;
    for (int c = 0; c < kResultColumns; ++c) headings << resultHeading(c);
    return headings;
}

Status resetResultFile(const AppPaths& paths, const DbKey& key, const QString& file) {
    if (Status s = removeFile(file); !s) return s;
    if (Status s = ensureTemplate(paths, Template::SearchResults, key); !s) return s;
    return copyFileAtomic(paths.path(templatePath(Template::SearchResults)), file);
}

std::unique_ptr<ResultReader> ResultReader::open(const QString& file, const DbKey& key,
                                                 Status* status) {
    auto db = Database::OpenDatabase(file, key, status, OpenMode::ReadOnly);
    if (!db) return nullptr;
    std::unique_ptr<ResultReader> reader(new ResultReader(std::move(db)));
    QString last;
    *status = reader->db_->QueryValue({QStringLiteral("SELECT max(rowid) FROM Eventi")}, &last);
    if (!*status) return nullptr;
    reader->count_ = last.toLongLong();  // an empty table gives an empty text, so 0
    if (*status = withPlaces(*reader->db_, &reader->places_); !*status) return nullptr;
    return reader;
}

Status ResultReader::read(qint64 first, int n,
                          std::vector<std::array<QString, kResultColumns>>* rows) {
    rows->clear();
    Status s;
    auto page = PreparedStatement::prepare(
        *db_,
        {QStringLiteral("SELECT %1 FROM Eventi WHERE rowid>=CAST(? AS INTEGER) ORDER BY rowid "
                        "LIMIT CAST(? AS INTEGER)")
             .arg(kColumns),
         {QString::number(first + 1), QString::number(n)}},
        &s);
    if (!page) return s;
    while (page->next()) {
        std::array<QString, kResultColumns>& row = rows->emplace_back();
        for (int c = 0; c < kResultColumns; ++c)
            row[std::size_t(c)] = QString::fromUtf8(page->text(c));
    }
    return page->status();
}

std::unique_ptr<PreparedStatement> ResultReader::scan(Status* status) {
    return PreparedStatement::prepare(
        *db_,
        {QStringLiteral("SELECT %1%2 FROM Eventi ORDER BY rowid")
             .arg(places_ ? QStringLiteral("Sito, Unita, ") : QString(), kColumns)},
        status);
}

std::vector<EventReportRow> readSearchResult(const QString& path, const DbKey& key,
                                             Status* status) {
    std::vector<EventReportRow> rows;
    auto db = Database::OpenDatabase(path, key, status, OpenMode::ReadOnly);
    if (!db) return rows;
    // A result of the central store's has the site and the unit of each event too.
    bool places = false;
    if (*status = withPlaces(*db, &places); !*status) return rows;
    // By row id: the order in which the search appended the rows, as the grid shows them.
    auto rs = db->OpenRecordset(
        {QStringLiteral("SELECT NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, Ora%1 FROM "
                        "Eventi ORDER BY rowid")
             .arg(places ? QStringLiteral(", Sito, Unita") : QString())},
        RecordsetType::Snapshot, status);
    if (!rs) return rows;
    rows.resize(std::size_t(rs->RecordCount()));
    for (int i = 0; i < rs->RecordCount(); ++i) {
        EventReportRow& e = rows[std::size_t(i)];
        QString* fields[] = {&e.NumUte, &e.Cognome, &e.Nome, &e.AbUte, &e.Canale,
                             &e.AbCh,   &e.Data,    &e.Ora,  &e.Sito,  &e.Unita};
        const int count = places ? int(std::size(fields)) : kResultColumns;
        for (int c = 0; c < count; ++c) *fields[c] = rs->value(i, c);
    }
    return rows;
}

}  // namespace kvr
