/*
 * Exercises the console conversation, the unit detection and the port scan against a ScriptedPort
 * driven by a VirtualClock, so each timeout is measured exactly in virtual milliseconds without
 * real waiting. Each fixture gives the port a responder that turns every written chunk into the
 * unit's reply. In ConsoleTest that responder goes through the replaceable `responder` member and
 * falls back to GoodUnit, so a test can switch to a faulty unit between calls. The Console tests
 * cover login, retried steps, wake-up, password and echo entry; consoleLanguage reads the prompt,
 * and chkConKVR and PortScanner probe ports and speeds.
 */
#include <gtest/gtest.h>

#include "link/console.h"
#include "link/detection.h"
#include "support/scriptedport.h"

namespace kvr {
namespace {

using test::ScriptedPort;

// The eight backspaces after the dots are part of a valid prompt: the wake-up and detection cases
// that drop them end without finding the unit.
const QByteArray kPromptIt = "\r\nINTRODURRE PASSWORD: ........" + QByteArray(8, '\b');
const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};

// A console that behaves: prompt on TAB, "#" per password character, the menu on CR after
// the right password "12345678", "]" on ESC.
struct GoodUnit {
    // Characters received since the last TAB; cleared on each TAB, so a second login starts from
    // nothing.
    QByteArray typed;
    bool atPrompt = false;
    QByteArray operator()(const QByteArray& w) {
        if (w == token::kTab) {
            atPrompt = true;
            typed.clear();
            return kPromptIt;
        }
        if (w == token::kEsc) {
            atPrompt = false;
            return "\r\n]";
        }
        // A CR at the prompt compares everything typed, so "87654321" gets FINE and "]", which
        // login reports as Code::Refused.
        if (atPrompt && w == token::kCr) {
            atPrompt = false;
            return typed == "12345678" ? QByteArray("\r\nMENU\r\n1) ...\r\n>>>")
                                       : QByteArray("\r\nFINE\r\n]");
        }
        if (atPrompt) {
            typed += w;
            return "#";
        }
        // Outside the prompt every other key gets "?", an answer that is neither silence nor a
        // menu.
        return "?";
    }
};

class ConsoleTest : public ::testing::Test {
  protected:
    ConsoleTest() { EXPECT_TRUE(port.open(1, QStringLiteral("9600,N,8,1"))); }
    VirtualClock clock;
    GoodUnit unit;
    // The lambda reads `responder` on each write, so assigning it later in a test changes only the
    // replies from then on.
    ScriptedPort port{clock,
                      [this](const QByteArray& w) { return responder ? responder(w) : unit(w); }};
    ScriptedPort::Responder responder;
    // Declared last because it takes the port and the clock, which must already be built.
    Console console{port, clock, kItalian};
};

TEST_F(ConsoleTest, LoginWithTheRightPasswordReachesTheMenuAndCountsThreeSteps) {
    int steps = 0;
    console.setProgress([&] { ++steps; });
    EXPECT_TRUE(console.login("12345678"));
    // The written bytes are TAB, the eight password characters and CR, one per step; each step
    // calls the progress callback once.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(port.written(), "\t12345678\r");
    EXPECT_TRUE(console.buffer().isEmpty());  // drained after the login
}

TEST_F(ConsoleTest, AWrongPasswordIsRefusedButSilenceIsAConnectionProblem) {
    EXPECT_EQ(console.login("87654321").code(), Code::Refused);

    // The prompt and the echoes come, then nothing at all answers the two CRs.
    responder = [this](const QByteArray& w) { return w == token::kCr ? QByteArray() : unit(w); };
    const qint64 before = clock.nowMs();
    EXPECT_EQ(console.login("12345678").code(), Code::Timeout);
    EXPECT_EQ(port.written().count('\r'), 1 + 2);  // one from the first login, two attempts here
    // Two unanswered attempts take at least 20000 ms of virtual time before the timeout is
    // reported.
    EXPECT_GE(clock.nowMs() - before, 20000);
}

TEST_F(ConsoleTest, AStepPassesOnAnyAnswerAndRetriesOnlyAfterSilence) {
    struct Case {
        const char* name;
        QList<QByteArray> answers;  // one per attempt
        Code expected;
        int attempts;
    };
    // Only an empty answer counts as silence: "garbage" passes on the first attempt, and two
    // silences give Code::Timeout after exactly two attempts.
    const Case cases[] = {
        {"answer without the token", {"garbage"}, Code::Ok, 1},
        {"silence, then an answer", {"", ">>>"}, Code::Ok, 2},
        {"silence twice", {"", ""}, Code::Timeout, 2},
    };
    for (const Case& c : cases) {
        int attempt = 0;
        // QList::value gives an empty array past the end, so an extra attempt would read as
        // silence and show up in `attempt`, which restarts at 0 for each case.
        responder = [&](const QByteArray&) { return c.answers.value(attempt++); };
        EXPECT_EQ(console.stepWithRetry("4", {token::kMenu}).code(), c.expected) << c.name;
        EXPECT_EQ(attempt, c.attempts) << c.name;
    }
}

TEST_F(ConsoleTest, AStepEndsAsSoonAsItsTokenArrives) {
    const qint64 before = clock.nowMs();
    responder = [](const QByteArray&) { return QByteArray(">>>"); };
    console.stepWait("1", {token::kMenu}, 10000);
    // Under 100 ms of a possible 10000 shows the wait returns on the token instead of running out.
    EXPECT_LT(clock.nowMs() - before, 100);
}

TEST_F(ConsoleTest, WakeUpWithoutBackspacesFailsAfterOneAndAHalfSeconds) {
    responder = [](const QByteArray&) { return QByteArray("\r\nINTRODURRE PASSWORD: ........"); };
    const qint64 before = clock.nowMs();
    EXPECT_EQ(console.wakeUp().code(), Code::Timeout);
    // Exactly 1500 ms: a prompt without its backspaces is never accepted, so the wake-up waits its
    // full bound.
    EXPECT_EQ(clock.nowMs() - before, 1500);
}

TEST_F(ConsoleTest, AnUnechoedCharacterIsSentAgainEachSecondUpToTheBound) {
    // The third character is echoed only at its third sending.
    int sendsOf3 = 0;
    responder = [&](const QByteArray& w) {
        // "3" goes unanswered twice, so it is written three times, giving "1233345678", with at
        // least one second between sends, hence at least 2000 ms.
        if (w == "3" && ++sendsOf3 < 3) return QByteArray();
        return QByteArray("#");
    };
    const qint64 before = clock.nowMs();
    EXPECT_TRUE(console.passwordEntry("12345678"));
    EXPECT_EQ(port.written(), "1233345678");
    EXPECT_GE(clock.nowMs() - before, 2000);

    // A character never echoed ends the entry after the bound, not never.
    responder = [](const QByteArray& w) { return w == "5" ? QByteArray() : QByteArray("#"); };
    EXPECT_EQ(console.passwordEntry("12345678").code(), Code::Timeout);
    // One "5" from the first entry, then this entry's first send plus maxResends more before it
    // gives up.
    EXPECT_EQ(port.written().count('5'), 1 + 1 + console.limits().maxResends);
}

TEST_F(ConsoleTest, DateEntryWaitsForEachCharacterItself) {
    responder = [](const QByteArray& w) { return w; };
    EXPECT_TRUE(console.echoEntry("05/03/26"));
    EXPECT_EQ(port.written(), "05/03/26");
    // Echo entry needs the character itself back: "#" for "/" is not accepted and the entry times
    // out.
    responder = [](const QByteArray& w) { return w == "/" ? QByteArray("#") : w; };
    EXPECT_EQ(console.echoEntry("05/03/26").code(), Code::Timeout);
}

TEST(ConsoleLanguageTest, TheLastMatchingWordWins) {
    const struct {
        QByteArray prompt;
        int language;
    } cases[] = {
        {"INTRODURRE PASSWORD", 1},
        {"ENTER PASSWORD", 3},
        {"INTRODUISEZ LE MOT DE PASSE", 2},
        {"INTRODUISEZ ... ENTER", 2},
        {"INTRODURRE ... ENTER", 3},
        {"PASSWORD: ........", 0},
        {"enter password", 0},  // case-sensitive
    };
    // Expected values are 1, 2 and 3 for the three prompt words and 0 when none appears; lowercase
    // text matches nothing.
    for (const auto& c : cases)
        EXPECT_EQ(consoleLanguage(c.prompt), c.language) << c.prompt.constData();
}

class DetectionTest : public ::testing::Test {
  protected:
    VirtualClock clock;
    QByteArray prompt = kPromptIt;
    bool silentAfterPrompt = false;
    ScriptedPort port{clock, [this](const QByteArray& w) -> QByteArray {
                          if (w == token::kTab) return prompt;
                          // With silentAfterPrompt set, the ESCs that should lead back to "]" get
                          // no answer at all.
                          if (w == token::kEsc)
                              return silentAfterPrompt ? QByteArray() : QByteArray("\r\n]");
                          return {};
                      }};
};

TEST_F(DetectionTest, FindsTheUnitOnlyInTheExpectedLanguage) {
    const QByteArray bs(8, '\b');
    const struct {
        QByteArray prompt;
        int expected;
        bool found;
    } cases[] = {
        {"INTRODURRE PASSWORD: ........" + bs, 1, true},
        {"ENTER PASSWORD: ........" + bs, 1, false},
        {"ENTER PASSWORD: ........" + bs, 3, true},
        {"INTRODUISEZ (ENTER) ........" + bs, 2, true},
        {"PASSWORD: ........" + bs, 1, false},
        {"INTRODURRE PASSWORD: ........", 1, false},  // no backspaces
    };
    for (const auto& c : cases) {
        prompt = c.prompt;
        // The port number passed is 2; the absent-port case below passes 4 while only port 1
        // exists.
        EXPECT_EQ(chkConKVR(port, clock, 2, c.expected, QStringLiteral("9600,N,8,1")), c.found)
            << c.prompt.constData();
        // Closed after a false result, left open (one more ESC sent) after a true one.
        EXPECT_EQ(port.isOpen(), c.found);
        if (c.found) {
            EXPECT_TRUE(port.written().endsWith("\x1b\x1b"));
        }
        port.close();
    }
}

TEST_F(DetectionTest, AnAbsentPortOrASilentUnitGivesFalseInBoundedTime) {
    port.setPresentPorts({1});
    EXPECT_FALSE(chkConKVR(port, clock, 4, 1, QStringLiteral("9600,N,8,1")));

    // An empty prompt means no answer to TAB, which ends detection after the same 1500 ms as a
    // failed wake-up.
    prompt.clear();
    const qint64 before = clock.nowMs();
    EXPECT_FALSE(chkConKVR(port, clock, 1, 1, QStringLiteral("9600,N,8,1")));
    EXPECT_EQ(clock.nowMs() - before, 1500);

    // The prompt comes, then the ESCs that should lead back to "]" are never answered: a
    // console stuck at its prompt prints no events, so the unit is not found.
    prompt = kPromptIt;
    silentAfterPrompt = true;
    const qint64 start = clock.nowMs();
    const qsizetype escsBefore = port.written().count('\x1b');
    EXPECT_FALSE(chkConKVR(port, clock, 1, 1, QStringLiteral("9600,N,8,1")));
    EXPECT_FALSE(port.isOpen());
    const ConsoleLimits limits;
    // The wake-up's ESC, then one ESC per round of leaving the prompt.
    EXPECT_EQ(port.written().count('\x1b') - escsBefore, 1 + limits.maxResends + 1);
    // Each round of leaving the prompt costs at most wakeMs, which bounds the total at maxResends
    // plus two rounds.
    EXPECT_LE(clock.nowMs() - start, (limits.maxResends + 2) * limits.wakeMs);
}

// The scan's port: ports 1 to 3 exist; a console answers on port 3 at 4800 baud only.
class ScanTest : public ::testing::Test {
  protected:
    ScanTest() { port.setPresentPorts({1, 2, 3}); }
    VirtualClock clock;
    // Indexed by port number, so slots 1 to 3 count the TABs sent on each present port.
    int tabs[9] = {};
    ScriptedPort port{clock, [this](const QByteArray& w) -> QByteArray {
                          if (w == token::kTab) ++tabs[port.currentPort()];
                          const bool unitHere =
                              port.currentPort() == 3 && port.settings() == u"4800,N,8,1";
                          if (!unitHere) return {};
                          if (w == token::kTab)
                              return "\r\nENTER PASSWORD: ........" + QByteArray(8, '\b');
                          return w == token::kEsc ? QByteArray("\r\n]") : QByteArray();
                      }};
};

TEST_F(ScanTest, FindsTheUnitAtItsSpeedAfterTheProbesBeforeIt) {
    int maximum = -1, steps = 0;
    PortScanner scanner(port, clock);
    const ScanResult r =
        scanner.scan({[&](int m) { maximum = m; }, [&] { ++steps; }, [] { return true; }});
    EXPECT_EQ(r.port, 3);
    EXPECT_EQ(r.settings, QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(r.language, 3);
    // 12 is three ports times the four TABs that ports 1 and 2 each receive before moving on.
    EXPECT_EQ(maximum, 12);
    EXPECT_EQ(tabs[1], 4);
    EXPECT_EQ(tabs[2], 4);
    // Three TABs on port 3: the unit answers at the third speed tried there, 4800,N,8,1, in the
    // English prompt, hence language 3.
    EXPECT_EQ(tabs[3], 3);
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ScanTest, CancellingStopsAfterTheSpeedBeingTried) {
    PortScanner scanner(port, clock);
    int steps = 0;
    // Cancelling once five steps are counted stops the scan during port 2, after its first speed,
    // so port 3 gets no TAB and no settings are returned.
    const ScanResult r = scanner.scan({[](int) {}, [&] { ++steps; }, [&] { return steps < 5; }});
    EXPECT_FALSE(r.found());
    EXPECT_TRUE(r.settings.isEmpty());
    EXPECT_EQ(tabs[2], 1);  // cancelled during port 2: its first speed was the last one tried
    EXPECT_EQ(tabs[3], 0);
}

TEST_F(ScanTest, NoPresentPortEndsAtOnceWithNothingFound) {
    port.setPresentPorts({});
    int maximum = -1;
    PortScanner scanner(port, clock);
    EXPECT_FALSE(scanner.scan({[&](int m) { maximum = m; }}).found());
    // With no port present the progress maximum is 0 and the scan finds nothing.
    EXPECT_EQ(maximum, 0);
}

}  // namespace
}  // namespace kvr
