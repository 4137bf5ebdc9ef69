// The real serial stack (ConKvr over QSerialPort, the link thread) against the kvr220-sim
// program on a pseudo-terminal: the production path, not the in-process unit.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "base/lingua.h"
#include "link/conkvr.h"
#include "link/console.h"
#include "link/detection.h"
#include "link/unitlink.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};

// A program folder whose "\Porte.stp" puts the simulator's terminal on `port` and makes
// every lower port a missing device.
PortMap portsWithSimulatorOn(const test::TempProgramDir& dir, const test::SimProgram& sim,
                             int port) {
    QByteArray lines;
    for (int n = 1; n < port; ++n) lines += "COM" + QByteArray::number(n) + "=/nonexistent/tty\r\n";
    lines += "COM" + QByteArray::number(port) + "=" + sim.slavePath().toLocal8Bit() + "\r\n";
    dir.writeFile(u"\\Porte.stp", lines);
    return PortMap::load(dir.paths());
}

TEST(LinkEndToEnd, DetectionAndLoginThroughTheSerialPort) {
    // Whole answers, and answers in pieces with pauses as a slow line delivers them.
    for (const QString& pieces : {QStringLiteral("none"), QStringLiteral("1-8:0-20")}) {
        SCOPED_TRACE(pieces.toStdString());
        test::SimProgram sim({QStringLiteral("--language"), QStringLiteral("1"),
                              QStringLiteral("--pieces"), pieces});
        ASSERT_TRUE(sim.ok()) << test::SimProgram::path().toStdString();
        test::TempProgramDir dir;
        ConKvr conKvr(portsWithSimulatorOn(dir, sim, 1));
        SteadyClock clock;

        EXPECT_FALSE(chkConKVR(conKvr, clock, 1, kFrancese, QStringLiteral("9600,N,8,1")));
        EXPECT_FALSE(conKvr.isOpen());  // closed after a false result
        ASSERT_TRUE(chkConKVR(conKvr, clock, 1, kItaliano, QStringLiteral("9600,N,8,1")));
        EXPECT_TRUE(conKvr.isOpen());

        {
            Console console(conKvr, clock, kItalian);
            EXPECT_EQ(console.login("87654321").code(), Code::Refused);
            ASSERT_TRUE(console.login("12345678"));
            EXPECT_TRUE(sim.status().contains("level=main"));
            ASSERT_TRUE(console.stepWithRetry("4", {token::kMenu}));
            EXPECT_TRUE(sim.status().contains("level=listings"));
        }
        // The console went back to the top when the conversation ended inside the menus.
        EXPECT_TRUE(sim.status().contains("level=top"));
    }
}

TEST(LinkEndToEnd, TheLinkThreadRunsAConversationAndReportsBack) {
    test::coreApplication();
    test::SimProgram sim({QStringLiteral("--language"), QStringLiteral("3")});
    ASSERT_TRUE(sim.ok());
    test::TempProgramDir dir;
    const auto link = UnitLink::threaded(portsWithSimulatorOn(dir, sim, 1));

    QObject window;
    QEventLoop loop;
    bool found = false;
    Qt::HANDLE jobThread = nullptr;
    link->run(
        [&](LinkSession& s) {
            jobThread = QThread::currentThreadId();
            found = chkConKVR(s.conKvr, s.clock, 1, kInglese, QStringLiteral("9600,N,8,1"));
            s.step();
            return Status::ok();
        },
        &window, [&](Status) { loop.quit(); }, [] {});
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(found);
    EXPECT_NE(jobThread, QThread::currentThreadId());  // the conversation ran off this thread
}

TEST(LinkEndToEnd, TheScanFindsTheUnitAtItsSpeedBehindGarbage) {
    test::SimProgram sim({QStringLiteral("--language"), QStringLiteral("2"),
                          QStringLiteral("--speed"), QStringLiteral("2400")});
    ASSERT_TRUE(sim.ok());
    test::TempProgramDir dir;
    ConKvr provaCon(portsWithSimulatorOn(dir, sim, 2));
    SteadyClock clock;
    PortScanner scanner(provaCon, clock);
    // Only the first two ports matter: stop after port 2 whatever the machine has beyond.
    int steps = 0;
    const ScanResult r = scanner.scan({[](int) {}, [&] { ++steps; }, [] { return true; }});
    EXPECT_FALSE(scanner.present()[1]);
    ASSERT_TRUE(r.found());
    EXPECT_EQ(r.port, 2);
    EXPECT_EQ(r.settings, QStringLiteral("2400,N,8,1"));
    EXPECT_EQ(r.language, kFrancese);
    EXPECT_EQ(steps, 1);  // 1200 baud heard only garbage
}

}  // namespace
}  // namespace kvr
