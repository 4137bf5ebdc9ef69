// kvr220-cli search and report: the event search of the window program, on the same core with
// the same criteria and checks, printed as a table or written to a CSV or Excel file; or its
// event report, as the search window's STAMPA lays it out, written to a PDF file.

#include <QDir>
#include <array>
#include <functional>

#include "base/fileops.h"
#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/pdf/pdfreportdevice.h"
#include "base/workfiles.h"
#include "cli/commands.h"
#include "cli/stopsignals.h"
#include "events/eventexport.h"
#include "events/eventreport.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"

namespace kvr::cli {

namespace {

// The widest value of each result column (a user number, surname and name of at most 15
// characters, three one-letter flags, a date, a time).
constexpr std::array<int, kResultColumns> kWidths = {4, 15, 15, 1, 1, 1, 10, 8};

// The run's result file, a work file of this process's own (the window program may have its
// search open on the same folder at the same time), removed however the run ends.
struct ResultFile {
    explicit ResultFile(const AppPaths& paths)
        : path(newWorkFile(paths, WorkFileKind::SearchResult)) {}
    ~ResultFile() { (void)removeFile(path); }
    const QString path;
};

// A stop signal came (stopsignals.h): the work files are gone by the time the code is returned.
int stopped() {
    complain(L(u"Comando interrotto."));
    return kStoppedBySignal + StopSignals::received();
}

bool stopAsked() {
    return StopSignals::received() != 0;
}

// The exit code of a step that failed: a job that a stop signal cancelled is not told here, as
// searchThen tells of the stop.
int failed(const Status& s) {
    return stopAsked() ? int(kFailed) : failure(s);
}

SearchCriteria criteriaOf(const Invocation& inv) {
    SearchCriteria c;
    c.dataOrig = inv.value("--from");
    c.dataFine = inv.value("--to");
    c.oraIn = inv.has("--start") ? inv.value("--start") : QStringLiteral("00:00:00");
    c.oraFine = inv.has("--end") ? inv.value("--end") : QStringLiteral("23:59:59");
    // The registry's numbers have four digits: "7" is user 0007.
    c.numUte = inv.value("--user");
    bool number = false;
    (void)c.numUte.toInt(&number);
    if (number && c.numUte.size() < 4) c.numUte = c.numUte.rightJustified(4, u'0');
    c.utenti = filterOf(inv.value("--users")).value_or(FiltroAbilitazione::Tutti);
    c.canali = filterOf(inv.value("--channels")).value_or(FiltroAbilitazione::Tutti);
    return c;
}

// The headings of a result's columns: a result of the central store's has the site and the
// unit in front.
QStringList headingsOf(const ResultReader& reader) {
    QStringList headings = resultHeadings();
    if (reader.hasPlaces()) headings = QStringList{L(u"Sito"), L(u"Unità")} + headings;
    return headings;
}

// Stops early, at a row, when a stop signal comes.
Status printTable(ResultReader& reader) {
    const QStringList headings = headingsOf(reader);
    // The site's and the unit's names are as wide as they come; the other columns keep theirs.
    std::vector<int> widths;
    if (reader.hasPlaces()) widths = {12, 12};
    widths.insert(widths.end(), kWidths.begin(), kWidths.end());
    for (std::size_t c = 0; c < widths.size(); ++c)
        widths[c] = std::max<int>(widths[c], int(headings[qsizetype(c)].size()));
    const auto line = [&](const auto& text) {
        QStringList cells;
        for (std::size_t c = 0; c < widths.size(); ++c) cells << text(c).leftJustified(widths[c]);
        say(cells.join(QStringLiteral("  ")).trimmed());
    };
    line([&](std::size_t c) { return headings[qsizetype(c)]; });
    Status s;
    auto rows = reader.scan(&s);
    if (!rows) return s;
    while (!stopAsked() && rows->next())
        line([&](std::size_t c) { return QString::fromUtf8(rows->text(int(c))); });
    return rows->status();
}

// Runs the search of the command line into this process's own result file, then `use` on that
// file (its platform path); `criteriaLines`, when given, gets the criteria as a report prints
// them before `use` runs. The exit code: the criteria refused are bad usage; days that could
// not be read are named and make the run a failure, after `use` has had the rest. A stop signal
// (SIGTERM, SIGINT, SIGHUP) ends the search or `use` at the next row: the work files are
// removed, and the code says which signal stopped the run.
int searchThen(Context& ctx, StopSignals& stopSignals, QStringList* criteriaLines,
               const std::function<int(const QString&)>& use) {
    const SearchCriteria criteria = criteriaOf(ctx.inv);
    const ResultFile result(ctx.paths);
    bool complete = true;
    SearchOutcome outcome;
    // The folder's registry names the user of the criteria; a search of the store, across
    // units with registries of their own, names none (the number alone).
    UserDirectory users(ctx.paths, ctx.stato.key());
    if (ctx.inv.has("--store")) {
        if (const int searched = searchStore(ctx, criteria, result.path, &outcome);
            searched != kDone)
            return stopAsked() ? stopped() : searched;
    } else {
        // As in the window: a registry that cannot be read leaves the events without names.
        if (Status s = users.open(); !s) {
            complain(damagedFileMessage(s.detail()));
            complete = false;
        }
        if (const std::optional<CriteriaProblem> problem = checkCriteria(criteria, users)) {
            complain(problem->message);
            return kBadUsage;
        }
        outcome =
            runSearch(ctx.paths, ctx.stato.key(), criteria, users, result.path, {{}, stopAsked});
        users.close();
    }
    if (stopAsked()) return stopped();
    if (!outcome.status) return failure(outcome.status);
    if (criteriaLines) *criteriaLines = searchCriteriaLines(criteria, users);
    const int used = use(result.path);
    stopSignals.alsoSet(nullptr);
    if (stopAsked()) return stopped();
    // A failed use is told; an empty report's code holds only when every day could be read.
    if (used != kDone && used != kNothingFound) return used;

    // The days that could be read are in the result; these were skipped, left as they are.
    if (!outcome.unreadable.isEmpty()) {
        QStringList files;
        for (const QString& f : outcome.unreadable) files << QDir::toNativeSeparators(f);
        complain(damagedFileMessage(files.join(QStringLiteral("\r\n"))));
        complete = false;
    }
    return complete ? used : int(kFailed);
}

void sayCount(qint64 rows) {
    say(L(u"Record") + QStringLiteral(": ") + QString::number(rows));
}

}  // namespace

int search(Context& ctx) {
    StopSignals stopSignals;
    return searchThen(ctx, stopSignals, nullptr, [&ctx](const QString& resultFile) {
        Status s;
        auto reader = ResultReader::open(resultFile, ctx.stato.key(), &s);
        if (!reader) return failed(s);
        if (ctx.inv.has("--csv") || ctx.inv.has("--xlsx"))
            return exportSearchResult(ctx.inv, *reader);
        if (s = printTable(*reader); !s) return failed(s);
        return int(kDone);
    });
}

int exportSearchResult(const Invocation& inv, ResultReader& reader) {
    const std::array<std::pair<const char*, FormatoEsportazione>, 2> outputs = {
        std::pair{"--csv", FormatoEsportazione::Csv},
        std::pair{"--xlsx", FormatoEsportazione::Xlsx}};
    // Every file asked for is checked before the first one is written, so that a result too
    // large for one of them leaves no file behind.
    for (const auto& [option, format] : outputs) {
        if (inv.has(option) && !rowsFit(format, reader.count())) {
            complain(tooManyRowsMessage(reader.count()));
            return int(kBadUsage);
        }
    }
    const ExportTexts texts{L(u"Eventi"), headingsOf(reader)};
    for (const auto& [option, format] : outputs) {
        if (!inv.has(option)) continue;
        const QString target = inv.value(option);
        // A stop leaves no file behind.
        if (const Status s = exportRows(reader, target, format, texts, {{}, stopAsked}); !s)
            return stopAsked() ? int(kFailed) : outputFailure(s, target);
    }
    sayCount(reader.count());
    return int(kDone);
}

int report(Context& ctx) {
    ReportControl control;
    StopSignals stopSignals;
    QStringList criteria;
    return searchThen(ctx, stopSignals, &criteria, [&](const QString& resultFile) {
        Status s;
        const std::vector<EventReportRow> rows =
            readSearchResult(resultFile, ctx.stato.key(), &s);
        if (!s) return failed(s);
        sayCount(qint64(rows.size()));
        // As in the window, an empty result prints nothing: no file is written, and the code
        // says so.
        if (rows.empty()) {
            complain(L(u"Nessun evento corrisponde ai criteri: nessun file è stato scritto."));
            return int(kNothingFound);
        }
        // A name without the suffix gets it, so that a report never takes a data file's place.
        const QString path = withPdfSuffix(ctx.inv.value("--pdf"));
        std::unique_ptr<PdfReportDevice> device = PdfReportDevice::pdf(path, &s);
        // A stop abandons the document: no file is written.
        stopSignals.alsoSet(&control.stop);
        if (device)
            s = layEventReport(*device,
                               EventReportTexts::current(L(u"Ricerca Eventi"), criteria,
                                                         ctx.inv.has("--store")),
                               rows, control);
        if (!s) return stopAsked() ? int(kFailed) : outputFailure(s, path);
        return int(kDone);
    });
}

}  // namespace kvr::cli
