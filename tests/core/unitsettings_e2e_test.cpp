// The unit's clock, password and line speed changed through the real serial port against the
// kvr220-sim program: after the speed change and the unit's RESET, the unit is found at the new
// speed.

#include <gtest/gtest.h>

#include <QThread>
#include <memory>

#include "base/lingua.h"
#include "link/conkvr.h"
#include "link/detection.h"
#include "operations/unitsettings.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kEnglish{"END", "Activated", "EXIT", "y", "n"};
const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};

// The kvr220-sim program started with `options`, serial port 1 of a program folder.
struct SimLine {
    explicit SimLine(const QStringList& options) : sim(options) {
        dir.writeFile(u"\\Porte.stp", "COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
        conKvr = std::make_unique<ConKvr>(PortMap::load(dir.paths()));
    }
    // The presence check at `settings`, in `language`.
    bool found(int language, const char* settings) {
        return chkConKVR(*conKvr, clock, 1, language, QString::fromLatin1(settings));
    }

    test::SimProgram sim;
    test::TempProgramDir dir;
    std::unique_ptr<ConKvr> conKvr;
    SteadyClock clock;
};

TEST(UnitSettingsEndToEnd, ClockPasswordAndSpeedThroughTheSerialPort) {
    SimLine line({QStringLiteral("--language"), QStringLiteral("3")});
    test::SimProgram& sim = line.sim;
    ASSERT_TRUE(sim.ok());
    ASSERT_TRUE(line.found(kInglese, "9600,N,8,1"));
    Console console(*line.conKvr, line.clock, kEnglish);

    const QDateTime set(QDate(2026, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(allineaDataOra(console, "12345678", [&] { return set; }));
    EXPECT_TRUE(sim.status().contains("clock=05/03/26 09:07")) << sim.status().constData();

    ASSERT_TRUE(cambiaPasswordUnita(console, "12345678", "NEWPASS1"));
    EXPECT_TRUE(sim.status().contains("password=NEWPASS1"));

    ASSERT_TRUE(cambiaBaudrate(console, "NEWPASS1", 2));
    EXPECT_TRUE(sim.status().contains("pending=2400"));
    // The program changes its port's speed, the user presses RESET on the unit.
    ASSERT_TRUE(line.conKvr->setSettings(QStringLiteral("2400,N,8,1")));
    sim.command("reset");
    EXPECT_TRUE(sim.status().contains("speed=2400"));  // the reset has been handled
    EXPECT_TRUE(line.found(kInglese, "2400,N,8,1"));
    EXPECT_TRUE(line.conKvr->isOpen());
}

// The demo unit presses its own RESET a moment after a speed change: the program's port at the
// new speed finds it there without anybody at the unit.
TEST(UnitSettingsEndToEnd, TheDemoUnitResetsItselfAfterASpeedChange) {
    SimLine line({QStringLiteral("--config"), QStringLiteral(KVR_SOURCE_DIR "/sim/demo.conf"),
                  QStringLiteral("--auto-reset"), QStringLiteral("0.5")});
    ASSERT_TRUE(line.sim.ok());
    ASSERT_TRUE(line.found(kItaliano, "9600,N,8,1"));
    Console console(*line.conKvr, line.clock, kItalian);
    ASSERT_TRUE(cambiaBaudrate(console, "12345678", 1));
    EXPECT_TRUE(line.sim.status().contains("pending=1200"));
    ASSERT_TRUE(line.conKvr->setSettings(QStringLiteral("1200,N,8,1")));
    QThread::msleep(700);
    EXPECT_TRUE(line.sim.status().contains("speed=1200"));
    EXPECT_TRUE(line.found(kItaliano, "1200,N,8,1"));
}

}  // namespace
}  // namespace kvr
