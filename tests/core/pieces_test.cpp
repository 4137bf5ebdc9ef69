// Every conversation over a line that never hands an answer over whole: the unit's output
// arrives in pieces of a few bytes with pauses between them, as from a real serial port. Each
// operation must end as it does with whole answers, having sent exactly the same keys.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>

#include "link/console.h"
#include "link/detection.h"
#include "operations/download.h"
#include "operations/unitsettings.h"
#include "registry/aggiornamento.h"
#include "sim/simport.h"
#include "support/support.h"

namespace kvr {
namespace {

// The same console words serve every dialogue, so the whole and pieced runs differ only in how the
// unit's output arrives.
const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};
// Used both to open port 2 and as the settings the port scan is expected to report.
const QString kSettings = QStringLiteral("9600,N,8,1");
const QByteArray kPassword = "12345678";
// About 1200 baud through a busy driver.
const sim::Pieces kPieces{1, 8, 0, 30};

// The unit on port 2 (port 1 is present and silent), with users and stored events.
struct Bench {
    // Port 1 is present but has no unit attached, so detection and the scan must pass over it
    // before reaching the unit on port 2.
    explicit Bench(sim::SimConfig config) : unit(withContents(std::move(config))) {
        port.setPresent(1, true);
        port.attach(2, &unit);
    }
    // Only users and events are overwritten; the pieces and seed of the given config are kept, so
    // every bench holds the same contents.
    static sim::SimConfig withContents(sim::SimConfig c) {
        c.users = {{"0001", {true, false, true, false}, true, "ROSSI MARIO"},
                   {"0002", {false, false, false, false}, false, ""}};
        // Three events and two users give the expected "ok 3 events" and "ok 2 users".
        c.events = {{12, 5, QTime(14, 23, 45), "0001", 'A', true},
                    {12, 5, QTime(14, 25, 2), "0002", 0, false},
                    {13, 5, QTime(8, 0, 1), "0001", 'C', true}};
        return c;
    }
    // The writes are joined into one byte string, so the comparison checks the keys sent and not
    // how they were split across writes.
    QByteArray sent() const {
        QByteArray all;
        for (const auto& s : port.sent()) all += s.bytes;
        return all;
    }

    // Members are initialized in declaration order, and the port takes the clock in its
    // initializer, so the clock must stay declared before the port.
    VirtualClock clock;
    sim::SimUnit unit;
    sim::SimPort port{clock};
    test::TempProgramDir dir;
};

// One operation on the bench: its outcome in a few words.
using Operation = std::function<QString(Bench&)>;

// Runs `dialogue` on a console over the unit's port, as an operation's job does.
QString talk(Bench& b, const std::function<Status(Console&)>& dialogue) {
    // A port that fails to open ends the run before any dialogue; otherwise the Status becomes
    // "ok" or its detail.
    if (!b.port.open(2, kSettings)) return QStringLiteral("port not opened");
    Console console(b.port, b.clock, kItalian);
    const Status s = dialogue(console);
    return s ? QStringLiteral("ok") : s.detail();
}

// An unreadable or missing file yields an empty string, so the outcome can still be compared.
QString capture(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

TEST(Pieces, EveryOperationEndsAsWithWholeAnswersAndSendsTheSameKeys) {
    struct Case {
        const char* name;
        Operation run;
        QString expected;  // how the outcome begins
    };
    const Case cases[] = {
        {"login", [](Bench& b) { return talk(b, [](Console& c) { return c.login(kPassword); }); },
         "ok"},
        {"event list",
         [](Bench& b) {
             DownloadCounters n;
             const QString file = b.dir.path(kFileScarico);
             const QString r =
                 talk(b, [&](Console& c) { return scaricaEventi(c, kPassword, file, {}, n); });
             // The file's contents are part of the outcome, so a pieced run must write the same
             // bytes as the whole run.
             return r + QStringLiteral(" %1 events\n").arg(n.items) + capture(file);
         },
         "ok 3 events"},
        {"user list",
         [](Bench& b) {
             UserCaptureCounters n;
             const QString file = b.dir.path(kFileCodTx);
             const QString r =
                 talk(b, [&](Console& c) { return scaricaUtenti(c, kPassword, file, {}, n); });
             return r + QStringLiteral(" %1 users\n").arg(n.items) + capture(file);
         },
         "ok 2 users"},
        {"clock",
         [](Bench& b) {
             const QString r = talk(b, [](Console& c) {
                 return allineaDataOra(c, kPassword,
                                       [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7)); });
             });
             // The unit's clock is read at the current virtual time; the date 2026-03-05 shows as
             // "05/03/26".
             return r + b.unit.unitClock(b.clock.nowMs()).toString(u" dd/MM/yy");
         },
         "ok 05/03/26"},
        {"password change",
         [](Bench& b) {
             const QString r =
                 talk(b, [](Console& c) { return cambiaPasswordUnita(c, kPassword, "ABCDEFGH"); });
             return r + u' ' + QString::fromLatin1(b.unit.password());
         },
         "ok ABCDEFGH"},
        {"rate change",
         [](Bench& b) {
             const QString r = talk(b, [](Console& c) { return cambiaBaudrate(c, kPassword, 2); });
             // A missing pending speed shows as 0, so only a rate actually left pending (2400 for
             // index 2) matches.
             return r + u' ' + QString::number(b.unit.pendingSpeed().value_or(0));
         },
         "ok 2400"},
        {"detection",
         [](Bench& b) {
             return chkConKVR(b.port, b.clock, 2, 1, kSettings) ? QStringLiteral("found")
                                                                : QStringLiteral("not found");
         },
         "found"},
        {"port scan",
         [](Bench& b) {
             PortScanner scanner(b.port, b.clock);
             const ScanResult r = scanner.scan({});
             return QStringLiteral("port %1 at %2 language %3")
                 .arg(r.port)
                 .arg(r.settings)
                 .arg(r.language);
         },
         "port 2 at 9600,N,8,1 language 1"},
    };
    // The whole-answer run is checked only by how its outcome begins; each pieced run must then
    // match it exactly.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench whole({});
        const QString outcome = c.run(whole);
        EXPECT_TRUE(outcome.startsWith(c.expected)) << outcome.toStdString();
        for (const quint32 seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(seed);
            sim::SimConfig config;
            config.pieces = kPieces;
            config.seed = seed;
            Bench pieced(config);
            EXPECT_EQ(c.run(pieced), outcome);
            EXPECT_EQ(pieced.sent(), whole.sent());
            // The unit must end at its top level, as after a whole-answer run.
            EXPECT_EQ(pieced.unit.level(), sim::Level::Top);
        }
    }
}

}  // namespace
}  // namespace kvr
