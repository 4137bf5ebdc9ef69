#include "events/eventsearch.h"

#include <QDir>
#include <QRegularExpression>
#include <map>

#include "base/lingua.h"
#include "base/routines.h"
#include "db/preparedstatement.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"

namespace kvr {

namespace {

// The day's fields as the result file holds them, in the order the query reads them.
const QString kSelect =
    QStringLiteral("SELECT NumUte, Data, Ora, AbUte, Canale, AbCh FROM Eventi WHERE ");
const QString kInsert = QStringLiteral(
    "INSERT INTO Eventi (NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, Ora, DataOrd) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')");

QString filterCondition(const char* field, FiltroAbilitazione filter) {
    switch (filter) {
        case FiltroAbilitazione::SoloAbilitati:
            return QStringLiteral(" AND %1<>'X'").arg(QLatin1String(field));
        case FiltroAbilitazione::SoloDisabilitati:
            return QStringLiteral(" AND %1='X'").arg(QLatin1String(field));
        default:
            return {};
    }
}

}  // namespace

std::optional<CriteriaProblem> checkCriteria(const SearchCriteria& c, const UserDirectory& users) {
    const QString dateFormat = L(u"Formato data non corretto! (gg/mm/aaaa)");
    const QString timeFormat = L(u"Formato ora non corretto! (hh:mm:ss)");
    if (!DataValida(c.dataOrig)) return CriteriaProblem{CriteriaProblem::DataOrig, dateFormat};
    if (!DataValida(c.dataFine)) return CriteriaProblem{CriteriaProblem::DataFine, dateFormat};
    if (!OraValida(c.oraIn)) return CriteriaProblem{CriteriaProblem::OraIn, timeFormat};
    if (!OraValida(c.oraFine)) return CriteriaProblem{CriteriaProblem::OraFine, timeFormat};
    // Equal days are a range of one day.
    if (DataOrdinabile(c.dataOrig) > DataOrdinabile(c.dataFine))
        return CriteriaProblem{CriteriaProblem::DataOrig,
                               L(u"La data di partenza deve venire prima di quella di arrivo!")};
    // The time window is one window within each day, both ends included; one that starts after
    // it ends would match nothing (hh:mm:ss compares as it reads).
    if (c.oraIn > c.oraFine)
        return CriteriaProblem{CriteriaProblem::OraIn,
                               L(u"L'ora di partenza deve venire prima di quella di arrivo!")};
    if (c.nominativoIgnoto || (!c.numUte.isEmpty() && !users.contains(c.numUte)))
        return CriteriaProblem{CriteriaProblem::Utente,
                               L(u"Codice o nominativo non presente in anagrafica!")};
    return std::nullopt;
}

Query searchQuery(const SearchCriteria& c) {
    Query q{kSelect};
    if (!c.numUte.isEmpty()) {
        q.sql += QStringLiteral("NumUte=? AND ");
        q.params << c.numUte;
    }
    // Compared as text, as the times are stored: hh:mm:ss sorts as it reads.
    q.sql += QStringLiteral("Ora>=? AND Ora<=?");
    q.params << c.oraIn << c.oraFine;
    q.sql += filterCondition("AbUte", c.utenti) + filterCondition("AbCh", c.canali);
    // In time order within the day; events of one second in the order they were stored.
    q.sql += QStringLiteral(" ORDER BY Ora, rowid");
    return q;
}

std::vector<DayFile> dayFilesInRange(const AppPaths& paths, const QString& first,
                                     const QString& last) {
    static const QRegularExpression name(
        QStringLiteral("^Eventi_(\\d\\d)-(\\d\\d)-(\\d{4})\\.kvr$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString from = DataOrdinabile(first);
    const QString to = DataOrdinabile(last);
    const QDir folder(paths.path(kArchivi));
    // YYYYMMDD -> the file; the map keeps them in day order.
    std::map<QString, DayFile> days;
    for (const QString& file : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = name.match(file);
        if (!m.hasMatch()) continue;
        const QString ordinal = m.captured(3) + m.captured(2) + m.captured(1);
        if (ordinal < from || ordinal > to) continue;
        const QString day = m.captured(1) + u'/' + m.captured(2) + u'/' + m.captured(3);
        if (!DataValida(day) && day != first) continue;
        // Names are compared without regard to case: of two spellings of one day, the
        // program's own is the one read.
        const auto found = days.find(ordinal);
        if (found != days.end() && !file.startsWith(u"Eventi_")) continue;
        days[ordinal] = {day, folder.filePath(file)};
    }
    std::vector<DayFile> result;
    result.reserve(days.size());
    for (auto& [ordinal, day] : days) result.push_back(std::move(day));
    return result;
}

SearchOutcome runSearch(const AppPaths& paths, const DbKey& key, const SearchCriteria& c,
                        const UserDirectory& users, const QString& resultFile,
                        const SearchCallbacks& callbacks) {
    SearchOutcome out;
    const auto cancelled = [&] { return callbacks.cancelled && callbacks.cancelled(); };
    const auto progress = [&](const QString& day, int index, int count) {
        if (callbacks.progress) callbacks.progress({day, index, count, out.rows});
    };

    out.status = resetResultFile(paths, key, resultFile);
    if (!out.status) return out;
    auto result = Database::OpenDatabase(resultFile, key, &out.status);
    if (!result) return out;
    // The result file is made afresh for every search and deleted with its window: nothing in
    // it must outlive a crash, so its pages are not forced to disk one by one.
    if (out.status = result->Execute({QStringLiteral("PRAGMA synchronous=OFF")}); !out.status)
        return out;
    if (out.status = result->Execute({QStringLiteral("PRAGMA journal_mode=MEMORY")}); !out.status)
        return out;
    if (out.status = result->BeginTrans(); !out.status) return out;
    auto insert = PreparedStatement::prepare(*result, {kInsert}, &out.status);
    if (!insert) return out;

    const std::vector<DayFile> days = dayFilesInRange(paths, c.dataOrig, c.dataFine);
    const Query query = searchQuery(c);
    const int count = int(days.size());
    for (int i = 0; i < count && out.status; ++i) {
        if (cancelled()) {
            out.cancelled = true;
            break;
        }
        const DayFile& day = days[std::size_t(i)];
        progress(day.day, i, count);
        Status s;
        auto db = Database::OpenDatabase(day.path, key, &s, OpenMode::ReadOnly);
        if (!db) {
            // A file gone since the listing is a day without events.
            if (s.code() != Code::NotFound) out.unreadable << day.path;
            continue;
        }
        db->setInterrupt(cancelled);
        // A day file that fails part-way leaves none of its rows.
        if (out.status = result->Execute({QStringLiteral("SAVEPOINT day")}); !out.status) break;
        const qint64 before = out.rows;
        auto rows = PreparedStatement::prepare(*db, query, &s);
        bool readFailed = !rows;
        while (rows && rows->next()) {
            const QByteArrayView numUte = rows->text(0);
            const UserDirectory::Names* names =
                users.names(QByteArray::fromRawData(numUte.data(), numUte.size()));
            insert->bind(1, numUte);
            insert->bind(2, names ? QByteArrayView(names->cognome) : QByteArrayView());
            insert->bind(3, names ? QByteArrayView(names->nome) : QByteArrayView());
            insert->bind(4, rows->text(3));
            insert->bind(5, rows->text(4));
            insert->bind(6, rows->text(5));
            insert->bind(7, rows->text(1));
            insert->bind(8, rows->text(2));
            if (out.status = insert->run(); !out.status) break;
            ++out.rows;
            if (out.rows % 4096 == 0) progress(day.day, i, count);
            if (cancelled()) {
                out.cancelled = true;
                break;
            }
        }
        if (rows && out.status && !out.cancelled && !rows->status()) {
            if (rows->status().code() == Code::Cancelled)
                out.cancelled = true;  // stopped inside the engine: the rows so far stay
            else
                readFailed = true;
        }
        if (readFailed) {
            out.unreadable << day.path;
            out.rows = before;
            (void)result->Execute({QStringLiteral("ROLLBACK TO day")});
        }
        if (Status released = result->Execute({QStringLiteral("RELEASE day")});
            !released && out.status)
            out.status = released;
        if (out.cancelled) break;
    }
    insert.reset();
    if (Status committed = result->CommitTrans(); !committed && out.status) out.status = committed;
    return out;
}

}  // namespace kvr
