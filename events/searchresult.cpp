#include "events/searchresult.h"

namespace kvr {

std::vector<EventReportRow> readSearchResult(const QString& path, const DbKey& key,
                                             Status* status) {
    std::vector<EventReportRow> rows;
    auto db = Database::OpenDatabase(path, key, status);
    if (!db) return rows;
    auto rs = db->OpenRecordset({QStringLiteral("SELECT NumUte, Cognome, Nome, AbUte, Canale, "
                                                "AbCh, Data, Ora FROM Eventi ORDER BY DataOrd, Ora")},
                                RecordsetType::Snapshot, status);
    if (!rs) return rows;
    rows.resize(std::size_t(rs->RecordCount()));
    for (int i = 0; i < rs->RecordCount(); ++i) {
        EventReportRow& e = rows[std::size_t(i)];
        QString* fields[] = {&e.NumUte, &e.Cognome, &e.Nome, &e.AbUte,
                             &e.Canale, &e.AbCh,    &e.Data, &e.Ora};
        for (int c = 0; c < int(std::size(fields)); ++c) *fields[c] = rs->value(i, c);
    }
    return rows;
}

}  // namespace kvr
