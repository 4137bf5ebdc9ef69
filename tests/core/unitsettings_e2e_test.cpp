// The unit's clock, password and line speed changed through the real serial port against the
// kvr220-sim program: after the speed change and the unit's RESET, the unit is found at the new
// speed.

#include <gtest/gtest.h>

#include "base/lingua.h"
#include "link/conkvr.h"
#include "link/detection.h"
#include "operations/unitsettings.h"
#include "support/simprogram.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kEnglish{"END", "Activated", "EXIT", "y", "n"};

TEST(UnitSettingsEndToEnd, ClockPasswordAndSpeedThroughTheSerialPort) {
    test::SimProgram sim({QStringLiteral("--language"), QStringLiteral("3")});
    ASSERT_TRUE(sim.ok());
    test::TempProgramDir dir;
    dir.writeFile(u"\\Porte.stp", "COM1=" + sim.slavePath().toLocal8Bit() + "\r\n");
    ConKvr conKvr(PortMap::load(dir.paths()));
    SteadyClock clock;
    ASSERT_TRUE(chkConKVR(conKvr, clock, 1, kInglese, QStringLiteral("9600,N,8,1")));
    Console console(conKvr, clock, kEnglish);

    const QDateTime set(QDate(2026, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(allineaDataOra(console, "12345678", [&] { return set; }));
    EXPECT_TRUE(sim.status().contains("clock=05/03/26 09:07")) << sim.status().constData();

    ASSERT_TRUE(cambiaPasswordUnita(console, "12345678", "NEWPASS1"));
    EXPECT_TRUE(sim.status().contains("password=NEWPASS1"));

    ASSERT_TRUE(cambiaBaudrate(console, "NEWPASS1", 2));
    EXPECT_TRUE(sim.status().contains("pending=2400"));
    // The program changes its port's speed, the user presses RESET on the unit.
    ASSERT_TRUE(conKvr.setSettings(QStringLiteral("2400,N,8,1")));
    sim.command("reset");
    EXPECT_TRUE(sim.status().contains("speed=2400"));  // the reset has been handled
    EXPECT_TRUE(chkConKVR(conKvr, clock, 1, kInglese, QStringLiteral("2400,N,8,1")));
    EXPECT_TRUE(conKvr.PortOpen());
}

}  // namespace
}  // namespace kvr
