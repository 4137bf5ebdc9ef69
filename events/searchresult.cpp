/*
 * Reads the search result file. A ResultReader opens it read-only and takes two facts at opening:
 * the row count, as the highest row id, and whether Eventi has the Sito and Unita columns. It then
 * serves pages by position, pages by a list of row numbers, a full sorted list of row numbers, and
 * a scan of every row. Row number n (from 0) is always row id n + 1, both in the parameters and in
 * the ids read back. resetResultFile() remakes the file from its template, and readSearchResult()
 * loads a whole file into report rows.
 */
#include "events/searchresult.h"

#include <map>

#include "base/fileops.h"
#include "base/lingua.h"
#include "db/schema.h"

namespace kvr {

namespace {

// These columns are selected in kResultFields' order, so readRow can take the texts by position.
const QString kColumns = QStringLiteral("NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, Ora");

// What each column is ordered by, in kResultFields' order: dates as YYYYMMDD and their time.
constexpr std::array<const char*, kResultColumns> kOrderKeys = {
    "NumUte",
    "Cognome COLLATE NOCASE",
    "Nome COLLATE NOCASE",
    "AbUte",
    "Canale",
    "AbCh",
    "substr(Data, 7, 4) || substr(Data, 4, 2) || substr(Data, 1, 2) || Ora",
    "Ora"};

// Copies kResultColumns texts starting at firstColumn: 0 for a page read by position, 1 when the
// row id comes first.
void readRow(const PreparedStatement& page, int firstColumn,
             std::array<QString, kResultColumns>* row) {
    for (int c = 0; c < kResultColumns; ++c)
        (*row)[std::size_t(c)] = QString::fromUtf8(page.text(firstColumn + c));
}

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
    // The old file is removed before either way of making a new one, and a failed removal stops
    // here.
    if (Status s = removeFile(file); !s) return s;
    // A folder opened for consultation that came without the template cannot be given one: the
    // result is made from the schema.
    if (paths.consultation() && !paths.exists(templatePath(Template::SearchResults)))
        return createFromSchema(file, Template::SearchResults, key);
    // ensureTemplate remakes a missing template before it is copied.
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
    // places_ decides whether scan() puts Sito and Unita in front.
    if (*status = withPlaces(*reader->db_, &reader->places_); !*status) return nullptr;
    return reader;
}

Status ResultReader::read(qint64 first, int n,
                          std::vector<std::array<QString, kResultColumns>>* rows) {
    rows->clear();
    Status s;
    // The parameters are bound as text and cast to integer in SQL. first is shifted to a row id,
    // so a first of 256 reads ids 257 onwards, at most n of them.
    auto page = PreparedStatement::prepare(
        *db_,
        {QStringLiteral("SELECT %1 FROM Eventi WHERE rowid>=CAST(? AS INTEGER) ORDER BY rowid "
                        "LIMIT CAST(? AS INTEGER)")
             .arg(kColumns),
         {QString::number(first + 1), QString::number(n)}},
        &s);
    if (!page) return s;
    while (page->next()) readRow(*page, 0, &rows->emplace_back());
    return page->status();
}

Status ResultReader::order(int column, Qt::SortOrder order, std::vector<qint64>* rows) {
    rows->clear();
    // A column out of range gives an empty list and success, which the grid takes as the file's
    // order.
    if (column < 0 || column >= kResultColumns) return {};
    Status s;
    // The key is one of the fixed expressions above, never text from outside.
    auto ordered = PreparedStatement::prepare(
        *db_,
        {QStringLiteral("SELECT rowid FROM Eventi ORDER BY %1 %2, rowid")
             .arg(QLatin1String(kOrderKeys[std::size_t(column)]),
                  order == Qt::DescendingOrder ? QLatin1String("DESC") : QLatin1String("ASC"))},
        &s);
    if (!ordered) return s;
    // count_ is the row count read at open(), so the list is reserved once for every row.
    rows->reserve(std::size_t(count_));
    while (ordered->next()) {
        const QByteArrayView id = ordered->text(0);
        // Each id is read as text and shifted back to a number from 0. fromRawData converts the
        // bytes without copying them.
        rows->push_back(QByteArray::fromRawData(id.data(), id.size()).toLongLong() - 1);
    }
    // A partial list is discarded on failure, so the caller falls back to the file's order.
    if (!ordered->status()) rows->clear();
    return ordered->status();
}

Status ResultReader::read(std::span<const qint64> numbers,
                          std::vector<std::array<QString, kResultColumns>>* rows) {
    rows->clear();
    if (numbers.empty()) return {};
    Query query{QStringLiteral("SELECT rowid, %1 FROM Eventi WHERE rowid IN (").arg(kColumns)};
    // One placeholder per number: a page of 128 numbers makes a query with 128 parameters.
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        query.sql += i ? QStringLiteral(", CAST(? AS INTEGER)") : QStringLiteral("CAST(? AS INTEGER)");
        query.params << QString::number(numbers[i] + 1);
    }
    query.sql += u')';
    Status s;
    auto page = PreparedStatement::prepare(*db_, query, &s);
    if (!page) return s;
    // The rows come in row id order; each goes to the place its number has in `numbers`.
    std::map<qint64, std::array<QString, kResultColumns>> found;
    while (page->next()) {
        const QByteArrayView id = page->text(0);
        readRow(*page, 1,
                &found[QByteArray::fromRawData(id.data(), id.size()).toLongLong() - 1]);
    }
    if (!page->status()) return page->status();
    rows->reserve(numbers.size());
    for (const qint64 n : numbers) {
        const auto it = found.find(n);
        if (it == found.end()) break;  // a number past the file's rows ends the page
        rows->push_back(it->second);
    }
    return {};
}

std::unique_ptr<PreparedStatement> ResultReader::scan(Status* status) {
    // With places_, Sito and Unita come first, so each row has 10 texts; otherwise it has 8.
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
    // The vector is sized from RecordCount. fields[] maps each selected column by position onto
    // the report row. Without places, only the first eight are filled, and Sito and Unita stay as
    // the row was made.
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
