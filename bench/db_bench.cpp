// Figures of the database layer: opening a day file, appending rows, and reading a year of
// day files, beside the same read done by the sqlcipher shell on the same files.

#include <algorithm>
#include <cstdio>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "db/database.h"
#include "db/schema.h"
#include "must.h"

using namespace kvr;
using kvr::bench::must;

namespace {

// Milliseconds since the timer's last start or restart, from its nanosecond count, so fractions of
// a millisecond show in the figures.
double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Day numbers are zero-padded to three digits, so day 7 gives "Eventi_007.kvr" and all 365 names
// have the same width.
QString dayFile(int day) {
    return QStringLiteral("\\Archivi\\Eventi_%1.kvr").arg(day, 3, 10, QLatin1Char('0'));
}

// Appends `rows` rows through an open recordset, one AddNew/Update pair each; `must` stops the run
// at the first failure.
void fill(Recordset& rs, int rows, int day) {
    for (int i = 0; i < rows; ++i) {
        must(rs.AddNew());
        // Cycles through 500 user numbers padded to four digits: i = 1234 gives "0234".
        rs.SetField(u"NumUte", QStringLiteral("%1").arg(i % 500, 4, 10, QLatin1Char('0')));
        rs.SetField(u"Data",
                    QStringLiteral("%1/01/2026").arg(day % 28 + 1, 2, 10, QLatin1Char('0')));
        // Turns the row index into a time of day: i = 3725 gives "01:02:05". With 2000 rows the
        // last is "00:33:19", so every row falls inside the read's whole-day range below.
        rs.SetField(u"Ora", QStringLiteral("%1:%2:%3")
                                .arg(i / 3600 % 24, 2, 10, QLatin1Char('0'))
                                .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0')));
        rs.SetField(u"AbUte", QStringLiteral(" "));
        rs.SetField(u"Canale", QStringLiteral("A"));
        rs.SetField(u"AbCh", QStringLiteral(" "));
        rs.SetField(u"DataOrd", QStringLiteral("20260101"));
        must(rs.Update());
    }
}

}  // namespace

int main() {
    constexpr int kDays = 365;
    constexpr int kRows = 2000;
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    QDir(dir.path()).mkpath(QStringLiteral("Archivi"));

    QElapsedTimer t;
    t.start();
    // The key is derived once and reused for every open, so the open and read figures below do not
    // include derivation.
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    std::printf("key derivation (once per run)            %8.2f ms\n", ms(t));

    const QString kAll = QStringLiteral("SELECT * FROM Eventi ORDER BY Data, Ora");
    Status s;
    // Only day 0 is built and filled. The other 364 days are byte copies of it, so every file
    // holds the same 2000 rows.
    must(createFromTemplate(paths, Template::Events, dayFile(0), key));
    {
        t.restart();
        auto db = Database::OpenDatabase(paths.path(dayFile(0)), key, &s);
        auto rs = db->OpenRecordset({kAll}, RecordsetType::Dynaset, &s);
        std::printf("open + first read, first file            %8.2f ms\n", ms(t));
        t.restart();
        must(db->BeginTrans());
        fill(*rs, kRows, 0);
        must(db->CommitTrans());
        std::printf("append %d rows in one transaction      %8.2f ms\n", kRows, ms(t));
    }
    for (int day = 1; day < kDays; ++day)
        QFile::copy(paths.path(dayFile(0)), paths.path(dayFile(day)));

    t.restart();
    // Averages a count query over files 0 to 49. File 0 has already been opened once above.
    for (int i = 0; i < 50; ++i) {
        auto db = Database::OpenDatabase(paths.path(dayFile(i)), key, &s);
        QString count;
        must(db->QueryValue({QStringLiteral("SELECT count(*) FROM Eventi")}, &count));
    }
    std::printf("open + first read, each later file       %8.2f ms\n", ms(t) / 50);

    // The program's read and the shell's read alternate three times; the best of each counts,
    // so that a busy moment of the machine does not decide the ratio.
    auto readAll = [&](qint64* rows) {
        QElapsedTimer timer;
        timer.start();
        for (int day = 0; day < kDays; ++day) {
            // Reads the same files as the shell script below. The bound range covers the whole
            // day, so every row is returned.
            auto db = Database::OpenDatabase(paths.path(dayFile(day)), key, &s);
            auto rs =
                db->OpenRecordset({QStringLiteral("SELECT * FROM Eventi WHERE Ora>=? AND Ora<=?"),
                                   {QStringLiteral("00:00:00"), QStringLiteral("23:59:59")}},
                                  RecordsetType::Snapshot, &s);
            // Every field of every row is fetched, so the program does at least the work the shell
            // does when it prints its rows. `rows` should reach 365 × 2000 = 730,000.
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext(), ++*rows) {
                for (const QString& field : rs->FieldNames()) rs->Field(field);
            }
        }
        return ms(timer);
    };
    // The shell's rows go to /dev/null, so its time leaves out terminal output. Each file gets its
    // own .open, key statement and query.
    QByteArray script = ".output /dev/null\n";
    for (int day = 0; day < kDays; ++day) {
        script += ".open " + paths.path(dayFile(day)).toUtf8() + "\n";
        script += key.shellStatement().toUtf8() + "\n";
        script += "SELECT * FROM Eventi WHERE Ora>='00:00:00' AND Ora<='23:59:59';\n";
    }
    auto shellRead = [&]() -> double {
        QProcess shell;
        QElapsedTimer timer;
        // The shell's time includes starting the process and opening and unlocking every file.
        timer.start();
        shell.start(QStringLiteral("sqlcipher"), {QStringLiteral("-batch")});
        // A shell that cannot be started returns -1. The caller then prints that there is no
        // comparison and ends with success.
        if (!shell.waitForStarted()) return -1;
        shell.write(script);
        shell.closeWriteChannel();
        // A timeout of -1 makes the wait unbounded.
        shell.waitForFinished(-1);
        return ms(timer);
    };
    // Starts far above any real time, so the first round's values replace these.
    double ours = 1e18, theirs = 1e18;
    qint64 rows = 0;
    for (int round = 0; round < 3; ++round) {
        // Reset each round, so the printed count is one pass, not three.
        rows = 0;
        ours = std::min(ours, readAll(&rows));
        const double shellMs = shellRead();
        if (shellMs < 0) {
            std::printf("sqlcipher shell not found: no comparison\n");
            return 0;
        }
        theirs = std::min(theirs, shellMs);
    }
    std::printf("read %d files of %d rows (program)     %8.1f ms  (%lld rows, every field read)\n",
                kDays, kRows, ours, rows);
    std::printf("read %d files of %d rows (sqlcipher)   %8.1f ms\n", kDays, kRows, theirs);
    std::printf("ratio program / shell                    %8.2f  (goal: at most 1.5)\n",
                ours / theirs);
    return 0;
}
