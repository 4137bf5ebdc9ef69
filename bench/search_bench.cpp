// Figures of the event search and its export over a year of day files (365 files of 2,000
// events, 50 users, times through the day, a few disabled codes and channels):
//  - one user over the year, beside the sqlcipher shell's scan of the same files with the same
//    condition (goal: at most 1.2 times the shell; the result in time order);
//  - every event (730,000 rows) into the result file, beside the shell's scan plus a plain
//    insert of the same rows; then the grid opened on it (goal: well under a second, memory
//    growth under 50 MB);
//  - the range 01/01/0001 to 31/12/9999 beside the one-year range (goal: at most 1.1 times);
//  - how long a search takes to stop after ANNULLA (goal: under 100 ms);
//  - the export of 100,000 rows to a workbook (goal: under 1.5 s and 30 MB), beside the same
//    rows written by a bare libxlsxwriter loop, and to CSV.
// Runs on the offscreen platform unless a display is given.

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include "operations/avvio.h"
#include "base/fileops.h"
#include "base/lingua.h"
#include "base/routines.h"
#include "base/workfiles.h"
#include "db/database.h"
#include "db/preparedstatement.h"
#include "db/schema.h"
#include "events/eventexport.h"
#include "events/eventsearch.h"
#include "events/resultgridmodel.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"
#include "must.h"
#include "yearofevents.h"

using namespace kvr;
using kvr::bench::must;
using namespace kvr::bench;

namespace {

SearchCriteria criteria(const QString& from, const QString& to, const QString& numUte,
                        const QString& oraIn, const QString& oraFine) {
    SearchCriteria c;
    c.dataOrig = from;
    c.dataFine = to;
    c.numUte = numUte;
    c.oraIn = oraIn;
    c.oraFine = oraFine;
    return c;
}

// The shell reads the year's files one after another with `where` and prints to nowhere.
double shellScan(const AppPaths& paths, const DbKey& key, const QString& where) {
    QByteArray script = ".output /dev/null\n";
    for (int d = 0; d < kDays; ++d) {
        script += ".open " + paths.path(dayFilePath(DataTrattini(day(d)))).toUtf8() + "\n";
        script += key.shellStatement().toUtf8() + "\n";
        script += "SELECT * FROM Eventi WHERE " + where.toUtf8() + ";\n";
    }
    QProcess shell;
    QElapsedTimer t;
    t.start();
    shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch")});
    if (!shell.waitForStarted()) return -1;
    shell.write(script);
    shell.closeWriteChannel();
    shell.waitForFinished(-1);
    return ms(t);
}

// A plain insert of `rows` result rows into a fresh result file: one prepared statement, one
// transaction, the engine's default settings.
double plainInsert(const AppPaths& paths, const DbKey& key, qint64 rows) {
    const QString path = paths.path(u"\\Archivi\\plain.kvr");
    QFile::remove(path);
    must(copyFileAtomic(paths.path(kEventiTmp), path));
    Status s;
    auto db = Database::OpenDatabase(path, key, &s);
    QElapsedTimer t;
    t.start();
    must(db->BeginTrans());
    auto insert = PreparedStatement::prepare(
        *db,
        {QStringLiteral("INSERT INTO Eventi (NumUte, Cognome, Nome, AbUte, Canale, AbCh, Data, "
                        "Ora, DataOrd) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '')")},
        &s);
    for (qint64 i = 0; i < rows; ++i) {
        insert->bind(1, "0017");
        insert->bind(2, "Cognome17");
        insert->bind(3, "Nome17");
        insert->bind(4, " ");
        insert->bind(5, "B");
        insert->bind(6, " ");
        insert->bind(7, "05/06/2025");
        insert->bind(8, "12:34:56");
        must(insert->run());
    }
    insert.reset();
    must(db->CommitTrans());
    const double elapsed = ms(t);
    db.reset();
    QFile::remove(path);
    return elapsed;
}

template <typename F>
double best(int rounds, F f) {
    double b = 1e18;
    for (int i = 0; i < rounds; ++i) b = std::min(b, f());
    return b;
}

double bareWorkbook(const QString& path, qint64 rows) {
    QElapsedTimer t;
    t.start();
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Eventi");
    const char* cells[8] = {"0017", "Cognome17", "Nome17", " ", "B", " ", "05/06/2025", "12:34:56"};
    for (lxw_row_t r = 0; r <= lxw_row_t(rows); ++r)
        for (lxw_col_t c = 0; c < 8; ++c) worksheet_write_string(sheet, r, c, cells[c], nullptr);
    workbook_close(book);
    return ms(t);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    ProgramState stato;
    must(Avvio(paths, kItaliano, Lingua(), stato));
    const DbKey& key = stato.key();

    makeFixtureTimed(paths, key);
    std::printf("\n");
    UserDirectory users(paths, key);
    must(users.open());
    const QString resultFile = newWorkFile(paths, WorkFileKind::SearchResult);

    const QString first = day(0), last = day(kDays - 1);
    const QString user = QStringLiteral("0017");
    const auto search = [&](const SearchCriteria& c, qint64* rows) {
        QElapsedTimer timer;
        timer.start();
        const SearchOutcome outcome = runSearch(paths, key, c, users, resultFile);
        must(outcome.status);
        *rows = outcome.rows;
        return ms(timer);
    };

    // One user over the year.
    qint64 userRows = 0;
    const SearchCriteria year =
        criteria(first, last, user, QStringLiteral("06:00:00"), QStringLiteral("23:00:00"));
    const double oneUser = best(3, [&] { return search(year, &userRows); });
    const double shellUser = best(3, [&] {
        return shellScan(paths, key,
                         QStringLiteral("NumUte='0017' AND Ora>='06:00:00' AND Ora<='23:00:00'"));
    });
    std::printf("one user, one year (%lld rows)           %8.1f ms\n", userRows, oneUser);
    std::printf(
        "  sqlcipher shell, same files and condition %8.1f ms   ratio %.2f (goal: at most 1.2)\n",
        shellUser, oneUser / shellUser);

    // The whole calendar over the same folder.
    qint64 calendarRows = 0;
    const SearchCriteria calendar =
        criteria(QStringLiteral("01/01/0001"), QStringLiteral("31/12/9999"), user,
                 QStringLiteral("06:00:00"), QStringLiteral("23:00:00"));
    const double whole = best(3, [&] { return search(calendar, &calendarRows); });
    std::printf(
        "one user, 01/01/0001 to 31/12/9999 (%lld rows) %8.1f ms   ratio to one year %.2f (goal: at most 1.1)\n\n",
        calendarRows, whole, whole / oneUser);

    // Every event into the result file, then the grid.
    const double before = residentMb();
    resetPeak();
    qint64 allRows = 0;
    const SearchCriteria everything =
        criteria(first, last, QString(), QStringLiteral("00:00:00"), QStringLiteral("23:59:59"));
    const double all = search(everything, &allRows);
    const double shellAll = best(2, [&] {
        return shellScan(paths, key, QStringLiteral("Ora>='00:00:00' AND Ora<='23:59:59'"));
    });
    const double insertAll = plainInsert(paths, key, allRows);
    std::printf("every event, one year (%lld rows)       %8.1f ms\n", allRows, all);
    std::printf("  shell scan %.1f ms + plain insert %.1f ms = %.1f ms   ratio %.2f\n", shellAll,
                insertAll, shellAll + insertAll, all / (shellAll + insertAll));

    ResultGridModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    Status s;
    model.setReader(ResultReader::open(resultFile, key, &s));
    must(s);
    QApplication::processEvents();  // the first rows painted
    const double gridOpen = ms(t);
    view.scrollToBottom();
    QApplication::processEvents();
    view.scrollTo(model.index(int(allRows / 2), 0));
    QApplication::processEvents();
    std::printf("  grid opened on %d rows                      %8.1f ms (goal: well under 1000)\n",
                model.rowCount(), gridOpen);
    std::printf(
        "  memory: %.1f MB before, %.1f MB after the search and the grid (peak %.1f MB): "
        "growth %.1f MB (goal: under 50)\n\n",
        before, residentMb(), residentMb("VmHWM:"), residentMb("VmHWM:") - before);

    // ANNULLA: the flag is raised a quarter of a second into a search of every event.
    {
        std::atomic<bool> stop{false};
        QElapsedTimer stopped;
        std::thread worker([&] {
            const SearchOutcome outcome = runSearch(paths, key, everything, users, resultFile,
                                                    {{}, [&] { return stop.load(); }});
            must(outcome.status);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        stopped.start();
        stop = true;
        worker.join();
        std::printf("stop after ANNULLA                             %8.2f ms (goal: under 100)\n\n",
                    ms(stopped));
    }

    // Export of 100,000 rows: the result of the first 50 days.
    model.setReader(nullptr);
    qint64 exportRows = 0;
    search(
        criteria(first, day(49), QString(), QStringLiteral("00:00:00"), QStringLiteral("23:59:59")),
        &exportRows);
    const ExportTexts texts{L(u"Eventi"), resultHeadings()};
    const QString xlsx = dir.filePath(QStringLiteral("export.xlsx"));
    const double memoryBefore = residentMb();
    resetPeak();
    const double workbook = best(3, [&] {
        QElapsedTimer timer;
        timer.start();
        must(exportResult(resultFile, key, xlsx, FormatoEsportazione::Xlsx, texts));
        return ms(timer);
    });
    const double workbookPeak = residentMb("VmHWM:") - memoryBefore;
    const double bare = best(
        3, [&] { return bareWorkbook(dir.filePath(QStringLiteral("bare.xlsx")), exportRows); });
    const double csv = best(3, [&] {
        QElapsedTimer timer;
        timer.start();
        must(exportResult(resultFile, key, dir.filePath(QStringLiteral("export.csv")),
                          FormatoEsportazione::Csv, texts));
        return ms(timer);
    });
    std::printf(
        "export of %lld rows to .xlsx                %8.1f ms (goal: under 1500), added memory %.1f MB (goal: under 30)\n",
        exportRows, workbook, workbookPeak);
    std::printf("  bare libxlsxwriter loop, same rows          %8.1f ms\n", bare);
    std::printf("export of %lld rows to .csv                 %8.1f ms\n", exportRows, csv);
    return 0;
}
