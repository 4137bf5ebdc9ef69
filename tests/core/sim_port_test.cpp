// The in-process serial port over the simulated unit, and the program's own dialogue steps
// and detection run against it.

#include <gtest/gtest.h>

#include <QByteArray>

#include "link/console.h"
#include "link/detection.h"
#include "sim/simport.h"

namespace kvr::sim {
namespace {

// Eight backspaces end the unit's prompt, so a reply ending with them holds the whole prompt.
const QByteArray kBackspaces(8, '\b');

// Ports neither set present nor attached refuse to open with Code::Port, and one port object holds
// only one open port at a time.
TEST(SimPortBank, AbsentPresentAndAttachedPorts) {
    VirtualClock clock;
    SimUnit unit;
    SimPort port(clock);
    port.setPresent(2, true);
    port.attach(5, &unit);

    // None of these numbers was made present or attached, so each open fails the same way.
    for (int absent : {0, 1, 3, 8, 9})
        EXPECT_EQ(port.open(absent, "9600,N,8,1").code(), Code::Port);
    // Port 5 has a unit, yet "fast" is not a speed,parity,bits,stop string, so the open is
    // refused.
    EXPECT_EQ(port.open(5, "fast").code(), Code::Port);

    // Present with nothing on the line: the wait runs its full time and nothing comes.
    ASSERT_TRUE(port.open(2, "9600,N,8,1"));
    ASSERT_TRUE(port.write("\t"));
    // Port 2 is present with no unit behind it: the wait times out and the virtual clock moves
    // from 0 to exactly 1500.
    EXPECT_FALSE(port.waitForData(1500));
    EXPECT_EQ(clock.nowMs(), 1500);
    // Port 2 is still open on this object, so port 5 waits for close().
    EXPECT_EQ(port.open(5, "9600,N,8,1").code(), Code::Port);  // this object is busy
    port.close();

    ASSERT_TRUE(port.open(5, "9600,N,8,1"));
    ASSERT_TRUE(port.write("\t"));
    EXPECT_TRUE(port.waitForData(1500));
    EXPECT_EQ(clock.nowMs(), 1500);  // the answer was there at once
    // Reads hand out each byte once, `max` at a time.
    const QByteArray first = port.read(3);
    // The first three bytes are the CR LF that opens the prompt and its first letter; read() with
    // no limit then drains the rest.
    EXPECT_EQ(first, "\r\nI");
    const QByteArray rest = port.read();
    EXPECT_TRUE(rest.endsWith(kBackspaces));
    EXPECT_EQ(port.read(), "");
    // Only successful opens count: the refused attempts on port 5 leave it at 1.
    EXPECT_EQ(port.opens(5), 1);
    EXPECT_EQ(port.opens(2), 1);
    // sent() logs each write with its port: the tab to port 2, then the tab to port 5.
    ASSERT_EQ(port.sent().size(), 2);
    EXPECT_EQ(port.sent()[1].comPort, 5);
    // A port marked absent cannot be reopened even with a unit attached, and write() on the closed
    // object fails with Code::Port.
    port.setPresent(5, false);
    port.close();
    EXPECT_EQ(port.open(5, "9600,N,8,1").code(), Code::Port);
    EXPECT_EQ(port.write("x").code(), Code::Port);
}

TEST(SimPortBank, ALineOpenOnOnePortObjectIsBusyForTheOther) {
    VirtualClock clock;
    SimUnit unit;
    SimPort main(clock);
    SimPort scan(clock);
    main.attach(1, &unit);
    scan.attach(1, &unit);
    scan.setPresent(2, true);
    ASSERT_TRUE(main.open(1, "9600,N,8,1"));
    EXPECT_EQ(scan.open(1, "9600,N,8,1").code(), Code::Port);
    ASSERT_TRUE(scan.open(2, "9600,N,8,1"));
    scan.close();
    main.close();
    EXPECT_TRUE(scan.open(1, "9600,N,8,1"));
}

TEST(SimPortWait, WaitMovesTheClockOnlyAsFarAsTheNextAnswer) {
    VirtualClock clock;
    SimConfig config;
    config.slowMs = 300;
    SimUnit unit(config);
    SimPort port(clock);
    port.attach(1, &unit);
    ASSERT_TRUE(port.open(1, "9600,N,8,1"));
    EXPECT_TRUE(port.write("\t"));
    // The unit answers 300 ms after the tab: the first wait gives up at 100, the second stops at
    // 300, not 1100.
    EXPECT_FALSE(port.waitForData(100));
    EXPECT_EQ(clock.nowMs(), 100);
    EXPECT_TRUE(port.waitForData(1000));
    EXPECT_EQ(clock.nowMs(), 300);
    EXPECT_TRUE(port.read().endsWith(kBackspaces));

    // A live event during the session prints nothing: the wait goes past it to its end.
    unit.scheduleLiveEvent({12, 5, QTime(14, 0, 0), "0001", 'A', true}, 500);
    // The event falls due at 500 while the prompt is open but prints nothing, so the wait runs
    // from 300 to 1300; the event is still stored.
    EXPECT_FALSE(port.waitForData(1000));
    EXPECT_EQ(clock.nowMs(), 1300);
    EXPECT_EQ(unit.storedEvents().size(), 1);
}

TEST(SimPortWait, OutputWhileThePortIsClosedIsLost) {
    VirtualClock clock;
    SimUnit unit;
    SimPort port(clock);
    port.attach(1, &unit);
    unit.scheduleLiveEvent({12, 5, QTime(14, 0, 0), "0001", 'A', true}, 100);
    unit.scheduleLiveEvent({12, 5, QTime(14, 0, 1), "0002", 'A', true}, 300);
    // The event due at 100 comes out while the port is closed and is dropped; the wait then stops
    // when the second one falls due at 300.
    clock.advanceTo(200);
    ASSERT_TRUE(port.open(1, "9600,N,8,1"));
    EXPECT_TRUE(port.waitForData(1000));
    EXPECT_EQ(port.read(), "12/05 - UTENTE #0002 CANALE \"A Attivato 14:00:01\r\n");
}

TEST(SimPortSpeed, SettingsOfTheOpenPortDecideWhetherTheUnitIsUnderstood) {
    VirtualClock clock;
    SimConfig config;
    config.speed = 4800;
    SimUnit unit(config);
    SimPort port(clock);
    port.attach(1, &unit);
    // The unit talks at 4800 and the port at 9600: an answer arrives, but without the '.' filler
    // of a prompt.
    ASSERT_TRUE(port.open(1, "9600,N,8,1"));
    EXPECT_TRUE(port.write("\t"));
    ASSERT_TRUE(port.waitForData(1000));
    EXPECT_FALSE(port.read().contains('.'));
    // setSettings changes the speed of the open port in place; sent() keeps the baud of each
    // write, 9600 then 4800.
    ASSERT_TRUE(port.setSettings("4800,N,8,1"));
    EXPECT_EQ(port.baud(), 4800);
    EXPECT_TRUE(port.write("\t"));
    ASSERT_TRUE(port.waitForData(1000));
    EXPECT_TRUE(port.read().endsWith(kBackspaces));
    ASSERT_EQ(port.sent().size(), 2);
    EXPECT_EQ(port.sent()[0].baud, 9600);
    EXPECT_EQ(port.sent()[1].baud, 4800);
}

// Languages 2 and 3 get their own words; 1 and any other number fall to the default set.
ConsoleWords wordsOf(int language) {
    switch (language) {
        case 2:
            return {"**  FIN  **", "Autorise", "CONTINUER", "o", "n"};
        case 3:
            return {"END", "Activated", "EXIT", "y", "n"};
        default:
            return {"FINE", "Attivato", "CONTINUARE", "s", "n"};
    }
}

// The program's own dialogue steps against the simulated unit: they must agree on every
// token, in every language.
TEST(SimDialogue, ProgramLoginAndPasswordChangeAgainstTheUnit) {
    for (int language : {1, 2, 3}) {
        SCOPED_TRACE(language);
        VirtualClock clock;
        SimConfig config;
        config.language = language;
        SimUnit unit(config);
        SimPort port(clock);
        port.attach(1, &unit);
        ASSERT_TRUE(port.open(1, "9600,N,8,1"));
        Console console(port, clock, wordsOf(language));

        // A wrong password is refused with Code::Refused; the unit's default password then logs
        // in.
        EXPECT_EQ(console.login("wrong!!!").code(), Code::Refused);
        ASSERT_TRUE(console.login("12345678"));
        const QByteArray esc("\x1b");
        // "1" opens the settings menu, "4" asks about the password, the language's yes key leads
        // to the eight-character entry, taken twice with a CR after each.
        ASSERT_TRUE(console.stepWithRetry("1", {token::kMenu}));
        ASSERT_TRUE(console.stepWithRetry("4", {token::kYesNo}));
        ASSERT_TRUE(console.has(token::kYesNo));
        ASSERT_TRUE(console.stepWithRetry(console.words().yesKey, {token::kEightChars}));
        ASSERT_TRUE(console.has(token::kEightChars));
        ASSERT_TRUE(console.passwordEntry("ABCDEFGH"));
        ASSERT_TRUE(console.stepWithRetry(token::kCr, {token::kEightChars}));
        ASSERT_TRUE(console.passwordEntry("ABCDEFGH"));
        ASSERT_TRUE(console.stepWithRetry(token::kCr, {token::kMenu}));
        // Two ESCs are each answered by a menu; the last ESC is only sent and takes the unit to
        // the top level.
        ASSERT_TRUE(console.stepWithRetry(esc, {token::kMenu}));
        ASSERT_TRUE(console.stepWithRetry(esc, {token::kMenu}));
        ASSERT_TRUE(console.send(esc));
        EXPECT_EQ(unit.password(), "ABCDEFGH");
        EXPECT_EQ(unit.level(), Level::Top);
        // Every step found its token at once: none waited for its time limit.
        EXPECT_LT(clock.nowMs(), 1000);
    }
}

TEST(SimDialogue, DetectionAgreesOnLanguageAndTheScanFindsPortAndSpeed) {
    VirtualClock clock;
    SimConfig config;
    config.language = 2;
    config.speed = 4800;
    SimUnit unit(config);

    SimPort main(clock);
    main.attach(3, &unit);
    // The unit speaks language 2 at 4800: language 1 fails and leaves the port closed, 9600 fails,
    // and only language 2 at 4800 succeeds, keeping the port open.
    EXPECT_FALSE(chkConKVR(main, clock, 3, 1, "4800,N,8,1"));
    EXPECT_FALSE(main.isOpen());
    EXPECT_FALSE(chkConKVR(main, clock, 3, 2, "9600,N,8,1"));
    EXPECT_TRUE(chkConKVR(main, clock, 3, 2, "4800,N,8,1"));
    EXPECT_TRUE(main.isOpen());
    EXPECT_EQ(unit.level(), Level::Top);
    main.close();

    SimPort scan(clock);
    scan.setPresent(1, true);
    scan.setPresent(2, true);
    scan.attach(3, &unit);
    // Ports 1 and 2 answer nothing, so the scanner must move on to port 3 and find its language
    // and speed.
    PortScanner scanner(scan, clock);
    const ScanResult result = scanner.scan({});
    EXPECT_EQ(result.port, 3);
    EXPECT_EQ(result.language, 2);
    EXPECT_EQ(result.settings, "4800,N,8,1");
    EXPECT_EQ(unit.level(), Level::Top);
}

// A port the user may not open is reported by its device, and the scan goes on over the
// others; the stored port that is refused says why it could not be opened.
TEST(SimDialogue, APortRefusedForLackOfRightsIsNamedAndTheScanGoesOn) {
    VirtualClock clock;
    SimUnit unit;

    SimPort scan(clock);
    scan.setDenied(1);
    scan.setPresent(2, true);
    scan.attach(3, &unit);
    scan.setDenied(5);
    PortScanner scanner(scan, clock);
    const ScanResult result = scanner.scan({});
    EXPECT_EQ(result.port, 3);
    EXPECT_EQ(result.denied, QStringList({"COM1", "COM5"}));
    // A denied port is not counted as present.
    EXPECT_EQ(scanner.present()[1], false);

    SimPort main(clock);
    main.setDenied(1);
    Status opened;
    // The optional Status out-parameter says why the open failed and names the device in file(); a
    // later success resets it to ok.
    EXPECT_FALSE(chkConKVR(main, clock, 1, 1, "9600,N,8,1", {}, &opened));
    EXPECT_EQ(opened.code(), Code::PortDenied);
    EXPECT_EQ(opened.file(), "COM1");
    main.attach(2, &unit);
    EXPECT_TRUE(chkConKVR(main, clock, 2, 1, "9600,N,8,1", {}, &opened));
    EXPECT_TRUE(opened.isOk());
}

}  // namespace
}  // namespace kvr::sim
