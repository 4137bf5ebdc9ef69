// Figures of the printed reports: a 10,000-event report read from a search result file and
// written to PDF, as the search window's STAMPA does (the rows read on the interface thread, the
// pages laid out on a worker straight into the file); the same layout on the recording device
// (the layout alone); the last 10,000 events of a day; 10,000 users of the user list. For each:
// the time, the memory added (peak resident set), the pages, and how far the layout was when
// the file first grew, which shows that the first page is out before the last row is laid out.
// Goals: the 10,000-row report to PDF under 5 s and under 100 MB added.

#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/pdf/pdfreportdevice.h"
#include "base/recordingdevice.h"
#include "base/workfiles.h"
#include "db/database.h"
#include "db/schema.h"
#include "db/usertable.h"
#include "events/eventday.h"
#include "events/lastevents.h"
#include "events/searchresult.h"
#include "must.h"
#include "registry/userlistreport.h"

using namespace kvr;
using kvr::bench::must;

namespace {

constexpr int kRows = 10000;
const QString kDay = QStringLiteral("05-12-2026");

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); 0 where there is none.
long statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ')[0].toLong();
    return 0;
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Makes the peak resident set (VmHWM) start again from the current one.
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

QStringList eventValues(int k) {
    const int second = int(qint64(k) * 86399 / kRows);
    const bool disabled = k % 17 == 0;
    return {QStringLiteral("%1").arg(k % 500 + 1, 4, 10, QLatin1Char('0')),
            QStringLiteral("Cognome%1").arg(k % 500 + 1),
            QStringLiteral("Nome%1").arg(k % 500 + 1),
            disabled ? QStringLiteral("X") : QStringLiteral(" "),
            disabled ? QString() : QString(QChar(u'A' + k % 4)),
            disabled ? QString() : (k % 5 ? QStringLiteral(" ") : QStringLiteral("X")),
            QStringLiteral("05/12/2026"),
            QTime(0, 0).addSecs(second).toString(QStringLiteral("HH:mm:ss")),
            QStringLiteral("20261205")};
}

struct Figures {
    double readMs = 0, layoutMs = 0;
    long addedKb = 0;
    int pages = 0;
    int rowsAtFirstBytes = -1;  // rows laid out when the file first grew
    qint64 bytes = 0;
};

// Lays `layout` out into a PDF in `folder` on a worker thread, watching the file grow.
// The memory added counts from `before` (the resident set when the report's rows began to be
// read), or from the start of the layout when not given.
template <typename Layout>
Figures toPdf(const QString& folder, Layout layout, long before = -1) {
    Figures f;
    ReportControl control;
    Status result;
    QElapsedTimer t;
    t.start();
    std::atomic<PdfReportDevice*> device{nullptr};
    std::atomic<bool> laidOut{false};
    // The device outlives the worker, so that this thread may read it until the end.
    std::unique_ptr<PdfReportDevice> kept;
    const QString path = folder + QStringLiteral("/report.pdf");
    if (before < 0) {
        resetPeak();
        before = statusKb("VmRSS:");
    }
    std::unique_ptr<QThread> worker(QThread::create([&] {
        Status s;
        auto d = PdfReportDevice::pdf(path, &s);
        device = d.get();
        if (d) s = layout(*d, control);
        laidOut = true;
        kept = std::move(d);
        result = s;
    }));
    worker->start();
    while (!worker->wait(1)) {
        const PdfReportDevice* d = device;
        if (f.rowsAtFirstBytes < 0 && d && !laidOut && d->bytesWritten() > 0)
            f.rowsAtFirstBytes = control.rowsDone;
    }
    f.layoutMs = msSince(t);
    f.addedKb = statusKb("VmHWM:") - before;
    kept.reset();
    must(result);
    f.bytes = QFileInfo(path).size();
    return f;
}

// The pages of a layout, on the recording device with the PDF's page.
template <typename Layout>
int pagesOf(Layout layout) {
    RecordingDevice d(RecordingPage{11906, 16838, 11186, 16118});
    ReportControl c;
    must(layout(d, c));
    return d.pages();
}

// A report laid out into a PDF, with the time its rows took to read.
template <typename Layout>
Figures pdfFigures(double readMs, Layout layout, long before = -1) {
    QTemporaryDir out;
    Figures f = toPdf(out.path(), layout, before);
    f.readMs = readMs;
    f.pages = pagesOf(layout);
    return f;
}

void print(const char* what, const Figures& f) {
    std::printf("%-34s %9.1f ms %9.1f ms %8.1f MB %6d %9.1f KB %14d\n", what, f.readMs, f.layoutMs,
                f.addedKb / 1024.0, f.pages, f.bytes / 1024.0, f.rowsAtFirstBytes);
    std::fflush(stdout);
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

    // A search result and a day of 10,000 events each, and a registry of 10,000 users.
    const QString resultFile = newWorkFile(paths, WorkFileKind::SearchResult);
    must(resetResultFile(paths, key, resultFile));
    {
        Status s;
        auto db = Database::OpenDatabase(resultFile, key, &s);
        must(db->BeginTrans());
        for (int k = 0; k < kRows; ++k)
            must(db->Execute({QStringLiteral("INSERT INTO Eventi (NumUte, Cognome, Nome, AbUte, "
                                             "Canale, AbCh, Data, Ora, DataOrd) VALUES "
                                             "(?,?,?,?,?,?,?,?,?)"),
                              eventValues(k)}));
        must(db->CommitTrans());
        auto day = EventDay::open(paths, key, kDay, &s);
        must(day->begin());
        for (int k = 0; k < kRows; ++k) {
            const QStringList v = eventValues(k);
            must(day->append({v[0], v[6], v[7], v[3], v[4], v[5], v[8]}));
        }
        must(day->commit());
        auto registry = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
        must(registry->BeginTrans());
        for (int u = 1; u <= kRows; ++u)
            must(registry->Execute(
                {QStringLiteral("INSERT INTO Utenti VALUES (?, ?, 'X', ' ', 'X', ' ', ?, ?, ?)"),
                 {QStringLiteral("%1").arg(u, 4, 10, QLatin1Char('0')),
                  u % 9 ? QStringLiteral(" ") : QStringLiteral("X"),
                  QStringLiteral("Cognome%1").arg(u), QStringLiteral("Nome%1").arg(u),
                  QStringLiteral("Nota %1").arg(u)}}));
        must(registry->CommitTrans());
    }
    const EventReportTexts texts = EventReportTexts::current(L(u"Ricerca Eventi"));

    std::printf("%-34s %12s %12s %11s %6s %12s %14s\n", "report (10,000 rows)", "read",
                "layout+write", "added mem", "pages", "file", "rows at 1st B");

    {
        // The search window's STAMPA: read the result, lay it out into a PDF. The memory added
        // counts the rows read.
        resetPeak();
        const long before = statusKb("VmRSS:");
        QElapsedTimer t;
        t.start();
        Status s;
        std::vector<EventReportRow> rows = readSearchResult(resultFile, key, &s);
        must(s);
        const Figures f = pdfFigures(
            msSince(t),
            [&](ReportDevice& d, ReportControl& c) { return layEventReport(d, texts, rows, c); },
            before);
        print("search result -> PDF", f);
    }
    {
        Status s;
        const std::vector<EventReportRow> rows = readSearchResult(resultFile, key, &s);
        RecordingDevice d(RecordingPage{11906, 16838, 11186, 16118});
        ReportControl c;
        QElapsedTimer t;
        t.start();
        must(layEventReport(d, texts, rows, c));
        Figures f;
        f.layoutMs = msSince(t);
        f.pages = d.pages();
        print("search result -> recording", f);
    }
    {
        LastEvents last(paths, key);
        must(last.open());
        QElapsedTimer t;
        t.start();
        Status s;
        std::vector<EventReportRow> rows = last.last(kDay, kRows, &s);
        must(s);
        const Figures f = pdfFigures(msSince(t), [&](ReportDevice& d, ReportControl& c) {
            return layEventReport(d, texts, rows, c);
        });
        print("last 10,000 events -> PDF", f);
    }
    {
        Status s;
        auto registry = Database::OpenDatabase(paths.path(kAnagrafico), key, &s);
        QElapsedTimer t;
        t.start();
        const std::vector<UserRow> rows = readUsers(*registry, UserOrder::Number, &s);
        must(s);
        const UserReportTexts userTexts = UserReportTexts::current();
        const Figures f = pdfFigures(msSince(t), [&](ReportDevice& d, ReportControl& c) {
            return layUserReport(d, userTexts, rows, c);
        });
        print("10,000 users -> PDF", f);
    }
    std::printf(
        "goal: the 10,000-row report to PDF under 5 s and under 100 MB added (peak RSS)\n"
        "rows at 1st B: rows laid out when the file first grew: pages leave as they are done\n");
    return 0;
}
