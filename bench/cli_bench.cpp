// Figures of kvr220-cli against the kvr220-sim program on a pseudo-terminal:
//  - capture while the unit is quiet: the share of one core it uses and its resident memory
//    (goals: under 1 % of a core, under 30 MB);
//  - capture of back-to-back live lines at the line's full speed, 9600 baud (goal: keeps up,
//    every line stored as it comes), and as fast as the terminal takes them (what it can do at
//    most);
//  - search --csv of a year of day files (365 files of 2,000 events) beside the window's search
//    and export of the same files in-process (goal: at most 1.5 times).

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <memory>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/workfiles.h"
#include "events/eventexport.h"
#include "events/eventsearch.h"
#include "events/searchresult.h"
#include "events/userdirectory.h"
#include "must.h"
#include "support/cliprogram.h"
#include "support/simprogram.h"
#include "yearofevents.h"

using namespace kvr;
using namespace kvr::bench;
using test::CliProgram;

namespace {

constexpr int kIdleSeconds = 10;
constexpr int kLines = 2000;
constexpr int kPacedLines = 400;
// Some 2 KB of lines at a time, so that the simulator never drops any.
constexpr int kBatch = 40;

const QByteArray kSettings =
    "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD=25\r\nPRN=-1\r\n";

// CPU seconds (user + system) a process has used so far.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// A program folder whose port 1 is the simulator's terminal, and the capture running on it.
struct CaptureSite {
    explicit CaptureSite(const QStringList& simOptions) : sim(simOptions) {
        if (!sim.ok()) {
            std::fprintf(stderr, "the simulator did not start\n");
            std::exit(1);
        }
        const AppPaths paths(dir.path());
        QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
        QFile porte(paths.path(kPorte)), settings(paths.path(kImpostazioni));
        porte.open(QIODevice::WriteOnly);
        porte.write("COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
        porte.close();
        settings.open(QIODevice::WriteOnly);
        settings.write(kSettings);
        settings.close();
        capture = std::make_unique<CliProgram>(
            QStringList{QStringLiteral("--folder"), dir.path(), QStringLiteral("capture")});
        if (!capture->waitForOutput("KVR220: ON", 15000)) {
            std::fprintf(stderr, "the capture did not find the unit\n");
            std::exit(1);
        }
    }

    // `lines` live events handed to the unit `batch` at a time, each batch once the capture has
    // reported the one before (the simulator drops what a reader leaves waiting in the terminal
    // beyond 4 KB); the seconds until the capture has reported every one, negative when it did
    // not within the time allowed.
    double liveLines(int lines, int batch) {
        const int before = int(capture->output().count("UTENTE #"));
        QElapsedTimer t;
        t.start();
        for (int sent = 0; sent < lines;) {
            QByteArray commands;
            for (const int end = std::min(sent + batch, lines); sent < end; ++sent)
                commands += "event " + QByteArray::number(sent % 9000 + 1).rightJustified(4, '0') +
                            " A 1\n";
            commands.chop(1);
            sim.command(commands);
            if (!capture->waitForOutput("UTENTE #", 300000, before + sent)) {
                std::fprintf(stderr, "%lld of %d lines reported\n",
                             static_cast<long long>(capture->output().count("UTENTE #")) - before,
                             lines);
                return -1;
            }
        }
        return ms(t) / 1000;
    }

    struct Paced {
        bool all = false;
        int mostWaiting = 0;  // lines sent and not yet reported as the next one was due
    };
    // `lines` live events one every `everyMs`, as the unit prints them back to back at the
    // line's speed; whether the capture keeps up.
    Paced pacedLines(int lines, double everyMs) {
        Paced p;
        const int before = int(capture->output().count("UTENTE #"));
        const auto reported = [&] { return int(capture->output().count("UTENTE #")) - before; };
        QElapsedTimer t;
        t.start();
        for (int n = 1; n <= lines; ++n) {
            sim.command("event " + QByteArray::number(n % 9000 + 1).rightJustified(4, '0') +
                        " A 1");
            // Reads what the capture reports until the next line is due.
            const qint64 next = qint64(n * everyMs);
            while (t.elapsed() < next)
                capture->waitForOutput("UTENTE #", int(next - t.elapsed()), 1 << 30);
            p.mostWaiting = std::max(p.mostWaiting, n - reported());
        }
        p.all = capture->waitForOutput("UTENTE #", 60000, before + lines);
        return p;
    }

    QTemporaryDir dir;
    test::SimProgram sim;
    std::unique_ptr<CliProgram> capture;
};

void captureFigures() {
    {
        CaptureSite site({QStringLiteral("--language"), QStringLiteral("1")});
        const qint64 pid = site.capture->pid();
        QThread::sleep(2);
        const double before = cpuSeconds(pid);
        QThread::sleep(kIdleSeconds);
        const double used = cpuSeconds(pid) - before;
        std::printf(
            "capture, unit quiet for %d s: %.3f %% of one core (goal < 1 %%), "
            "resident %.1f MB, peak %.1f MB (goal < 30 MB)\n",
            kIdleSeconds, used / kIdleSeconds * 100, residentMb("VmRSS:", pid),
            residentMb("VmHWM:", pid));

        // As fast as the terminal takes them: what the capture can do at most.
        const double cpuBefore = cpuSeconds(pid);
        const double seconds = site.liveLines(kLines, kBatch);
        const double cpu = cpuSeconds(pid) - cpuBefore;
        std::printf(
            "capture, %d lines as fast as the terminal takes them (%d at a time): %s, %.0f lines/s "
            "(%.2f ms of CPU a line)\n",
            kLines, kBatch, seconds > 0 ? "every one stored" : "NOT every one stored",
            seconds > 0 ? kLines / seconds : 0.0, cpu * 1000 / kLines);
        std::printf("capture stopped by SIGTERM: exit code %d\n",
                    site.capture->terminate().exitCode);
    }
    {
        // At the line's full speed: 9600 baud is 960 bytes a second; a live line of 50 bytes
        // every 52 ms, back to back.
        CaptureSite site({QStringLiteral("--language"), QStringLiteral("1")});
        const QByteArray line = "13/12 - UTENTE #0001 CANALE \"A Attivato 06:51:29\r\n";
        const double everyMs = double(line.size()) * 1000 / 960;
        const CaptureSite::Paced p = site.pacedLines(kPacedLines, everyMs);
        std::printf(
            "capture, %d back-to-back lines at 9600 baud (one every %.0f ms, %.1f s): "
            "%s; at most %d line(s) not yet stored as the next one came\n\n",
            kPacedLines, everyMs, kPacedLines * everyMs / 1000,
            p.all ? "every one stored" : "NOT every one stored", p.mostWaiting);
        (void)site.capture->terminate();
    }
}

void searchFigures() {
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    QFile settings(paths.path(kImpostazioni));
    settings.open(QIODevice::WriteOnly);
    settings.write(kSettings);
    settings.close();
    ProgramState stato;
    must(Avvio(paths, kItaliano, Lingua(), stato));
    const DbKey& key = stato.key();
    makeFixtureTimed(paths, key);

    const QString first = day(0), last = day(kDays - 1);
    SearchCriteria c;
    c.dataOrig = first;
    c.dataFine = last;
    c.oraIn = QStringLiteral("00:00:00");
    c.oraFine = QStringLiteral("23:59:59");
    const QString windowCsv = dir.filePath(QStringLiteral("window.csv"));
    const QString resultFile = newWorkFile(paths, WorkFileKind::SearchResult);
    const QString cliCsv = dir.filePath(QStringLiteral("cli.csv"));
    double window = 1e18, cli = 1e18;
    qint64 rows = 0;
    QElapsedTimer t;
    for (int round = 0; round < 3; ++round) {
        t.start();
        {
            UserDirectory users(paths, key);
            must(users.open());
            const SearchOutcome o = runSearch(paths, key, c, users, resultFile);
            must(o.status);
            rows = o.rows;
            must(exportResult(resultFile, key, windowCsv, FormatoEsportazione::Csv,
                              {L(u"Eventi"), resultHeadings()}));
        }
        window = std::min(window, ms(t));
        t.restart();
        const CliProgram::Result r =
            CliProgram::run({QStringLiteral("--folder"), dir.path(), QStringLiteral("search"),
                             QStringLiteral("--from"), first, QStringLiteral("--to"), last,
                             QStringLiteral("--csv"), cliCsv});
        cli = std::min(cli, ms(t));
        if (r.exitCode != 0) {
            std::fprintf(stderr, "search failed: %s\n", r.err.constData());
            std::exit(1);
        }
    }
    QFile a(windowCsv), b(cliCsv);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    const bool same = a.readAll() == b.readAll();
    std::printf(
        "search --csv of the year (%lld rows): %.0f ms; the window's search and export "
        "in-process: %.0f ms; %.2f times (goal <= 1.5); the files are %s\n",
        static_cast<long long>(rows), cli, window, cli / window, same ? "identical" : "DIFFERENT");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Lingua().CaricaLingua(kItaliano);
    captureFigures();
    searchFigures();
    return 0;
}
