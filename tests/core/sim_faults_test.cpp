// The simulated unit's timing and faults: live events, a wrong line speed, slow answers,
// silence, dropped echoes.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "sim/simunit.h"

namespace kvr::sim {
namespace {

// ESC leaves the current level; from the password prompt the unit answers "\r\n]".
const QByteArray kEsc("\x1b");
// The wake-up prompt that answers TAB ends with these eight bytes; the tests use them to tell that
// a prompt arrived.
const QByteArray kBackspaces(8, '\b');

// The bytes garbage may hold: the upper half of the byte range and "~^`", never a token
// character, a letter or a digit.
bool isGarbage(char c) {
    // Cast to unsigned so that bytes from 0x80 up compare as large values even where char is
    // signed.
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || c == '~' || c == '^' || c == '`';
}

// Sends at the unit's own speed, so no garbage is drawn, and collects only what is due by the same
// instant; late answers stay queued.
QByteArray send(SimUnit& unit, const QByteArray& bytes, qint64 now) {
    unit.receive(bytes, now, unit.speed());
    return unit.takeOutput(now);
}

TEST(SimLine, WrongSpeedDrawsGarbageAndMovesNothing) {
    // Every key the PC ever sends, several times over.
    const QByteArray keys = QByteArray(
                                "\t12345678\r\x1b"
                                "14n2ysoN\x1b\x1b\r")
                                .repeated(8);
    // All 12 pairs of different speeds: each key becomes one or two garbage bytes, so the output
    // holds 176 to 352 bytes, and the level and the stored password stay as they were.
    for (int unitSpeed : {1200, 2400, 4800, 9600}) {
        for (int hostSpeed : {1200, 2400, 4800, 9600}) {
            if (hostSpeed == unitSpeed) continue;
            SCOPED_TRACE(
                QStringLiteral("unit %1, PC %2").arg(unitSpeed).arg(hostSpeed).toStdString());
            SimConfig config;
            config.speed = unitSpeed;
            SimUnit unit(config);
            unit.receive(keys, 0, hostSpeed);
            const QByteArray out = unit.takeOutput(0);
            EXPECT_GE(out.size(), keys.size());
            EXPECT_LE(out.size(), 2 * keys.size());
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), isGarbage))
                << out.toHex().toStdString();
            EXPECT_EQ(unit.level(), Level::Top);
            EXPECT_EQ(unit.password(), "12345678");
        }
    }
}

TEST(SimLine, GarbageIsTheSameForTheSameSeed) {
    // Each run takes the immediate answer plus the 40-byte burst due at 100.
    const auto run = [](quint32 seed) {
        SimConfig config;
        config.seed = seed;
        config.garbage = {{100, 40}};
        SimUnit unit(config);
        unit.receive("\t\t\t\t", 0, 1200);
        return unit.takeOutput(0) + unit.takeOutput(100);
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

// injectGarbage queues a 20-byte burst at 200 alongside the configured 30 at 500. nextOutputAt
// reports the earliest pending time, takeOutput(t) hands over everything due by t, and once
// nothing is pending nextOutputAt returns nullopt.
TEST(SimLine, GarbageBurstsFallDueAtTheirTime) {
    SimConfig config;
    config.garbage = {{500, 30}};
    SimUnit unit(config);
    unit.injectGarbage(20, 200);
    EXPECT_EQ(unit.nextOutputAt(), 200);
    EXPECT_EQ(unit.takeOutput(199), "");
    const QByteArray first = unit.takeOutput(200);
    EXPECT_EQ(first.size(), 20);
    EXPECT_EQ(unit.nextOutputAt(), 500);
    const QByteArray second = unit.takeOutput(1000);
    EXPECT_EQ(second.size(), 30);
    EXPECT_TRUE(std::all_of(second.begin(), second.end(), isGarbage));
    EXPECT_EQ(unit.nextOutputAt(), std::nullopt);
}

TEST(SimLive, PrintedOnlyAtTheTopLevelAndAlwaysStored) {
    SimUnit unit;
    // An activated event prints "Attivato", a refused one "NEGATO", and channel 0 prints "CODICE
    // DISABILITATO" with no channel.
    unit.scheduleLiveEvent({12, 5, QTime(14, 23, 45), "0007", 'B', true}, 100);
    unit.scheduleLiveEvent({12, 5, QTime(14, 23, 50), "0008", 'A', false}, 200);
    unit.scheduleLiveEvent({12, 5, QTime(14, 23, 55), "0009", 0, false}, 300);
    unit.scheduleLiveEvent({12, 5, QTime(14, 24, 0), "0010", 'C', true}, 400);
    EXPECT_EQ(unit.nextOutputAt(), 100);
    EXPECT_EQ(unit.takeOutput(99), "");
    EXPECT_EQ(unit.takeOutput(100), "12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45\r\n");
    EXPECT_EQ(unit.takeOutput(200), "12/05 - UTENTE #0008 CANALE \"A NEGATO 14:23:50\r\n");
    // A session is open (the password prompt): the events are stored, not printed.
    send(unit, "\t", 250);
    EXPECT_EQ(unit.takeOutput(400), "");
    // All four scheduled events are stored, printed or not.
    EXPECT_EQ(unit.storedEvents().size(), 4);
    // Back at "]" the next one prints again.
    EXPECT_EQ(send(unit, kEsc, 450), "\r\n]");
    unit.scheduleLiveEvent({12, 5, QTime(14, 25, 0), "0011", 0, false}, 500);
    EXPECT_EQ(unit.takeOutput(500), "12/05 - UTENTE #0011 CODICE DISABILITATO 14:25:00\r\n");

    // The event list holds them all, in the order they happened.
    send(unit, "\t", 600);
    send(unit, "12345678\r4", 600);
    const QByteArray listing = send(unit, "2", 600);
    qsizetype at = 0;
    // Each user must appear after the previous one in the listing, so the order matches the order
    // in which the events happened.
    for (const char* user : {"#0007", "#0008", "#0009", "#0010", "#0011"}) {
        const qsizetype next = listing.indexOf(user, at);
        EXPECT_GT(next, at) << user;
        at = next;
    }
}

TEST(SimLive, EventWithoutDateIsStampedWithTheUnitClock) {
    SimConfig config;
    config.clock = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58), Qt::UTC);
    SimUnit unit(config);
    // A day of 0 and a null time make the unit stamp the event itself: 23:59:58 on 31 December
    // plus 3000 ms is 00:00:01 on 01/01.
    unit.scheduleLiveEvent({0, 0, QTime(), "0001", 'D', true}, 3000);
    EXPECT_EQ(unit.takeOutput(3000), "01/01 - UTENTE #0001 CANALE \"D Attivato 00:00:01\r\n");
}

TEST(SimLive, AtAnotherHostSpeedALiveLineArrivesAsGarbage) {
    SimUnit unit;
    // The host is set to 4800, which differs from the unit's speed, so a live line is drawn as
    // garbage just like an answer is.
    unit.setHostBaud(4800);
    unit.scheduleLiveEvent({12, 5, QTime(14, 23, 45), "0007", 'B', true}, 10);
    const QByteArray out = unit.takeOutput(10);
    EXPECT_FALSE(out.isEmpty());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), isGarbage));
}

TEST(SimLive, RandomEventsFollowTheUsersRightsAndTheSeed) {
    SimConfig config;
    // User 0001 has only the first right; user 0002, with its third field false, has every event
    // logged without a channel.
    config.users = {{"0001", {true, false, false, false}, true, ""},
                    {"0002", {true, true, true, true}, false, ""}};
    config.liveEveryMs = 1000;
    config.seed = 3;
    SimUnit unit(config);
    SimUnit twin(config);
    // One event per 1000 ms up to 50000 ms makes 50 events and 50 printed lines; the twin with the
    // same seed must print exactly the same.
    const QByteArray out = unit.takeOutput(50000);
    EXPECT_EQ(out, twin.takeOutput(50000));
    EXPECT_EQ(unit.storedEvents().size(), 50);
    for (const SimEvent& e : unit.storedEvents()) {
        if (e.user == u"0002") {
            EXPECT_EQ(e.channel, 0);  // disabled: no channel
        } else {
            ASSERT_EQ(e.user, u"0001");
            EXPECT_EQ(e.activated, e.channel == 'A');
        }
    }
    EXPECT_EQ(out.count("\r\n"), 50);
}

TEST(SimFaults, SlowUnitAnswersLateAndInOrder) {
    SimConfig config;
    config.slowMs = 300;
    // Every answer is delayed by 300 ms from the moment its input arrived.
    SimUnit unit(config);
    unit.receive("\t", 0, 9600);
    EXPECT_EQ(unit.takeOutput(0), "");
    EXPECT_EQ(unit.nextOutputAt(), 300);
    EXPECT_EQ(unit.takeOutput(299), "");
    EXPECT_TRUE(unit.takeOutput(300).endsWith(kBackspaces));
    // Two characters typed at once: both echoes come late, neither before the other.
    unit.receive("12", 400, 9600);
    EXPECT_EQ(unit.takeOutput(699), "");
    // Password characters echo as '#'; both arrive together at 400 + 300 ms.
    EXPECT_EQ(unit.takeOutput(700), "##");
}

TEST(SimFaults, PiecesSplitEveryOutputWithGapsTheSameWayForTheSameSeed) {
    // The answer to TAB as it reaches the PC: each piece with its arrival time.
    const auto prompt = [](quint32 seed) {
        SimConfig config;
        // Pieces of 2 to 5 bytes, spaced 10 to 20 ms apart.
        config.pieces = Pieces{2, 5, 10, 20};
        config.seed = seed;
        SimUnit unit(config);
        unit.receive("\t", 0, 9600);
        QList<std::pair<qint64, QByteArray>> pieces;
        while (const auto at = unit.nextOutputAt()) pieces.append({*at, unit.takeOutput(*at)});
        return pieces;
    };
    const auto pieces = prompt(7);
    QByteArray whole;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto& [at, bytes] = pieces[i];
        whole += bytes;
        EXPECT_LE(bytes.size(), 5);
        if (i + 1 < pieces.size()) {
            EXPECT_GE(bytes.size(), 2);  // only the last piece may be short
        }
        if (i > 0) {
            EXPECT_GE(at - pieces[i - 1].first, 10);
            EXPECT_LE(at - pieces[i - 1].first, 20);
        }
    }
    EXPECT_EQ(pieces.first().first, 0);
    // Joined together, the pieces give back exactly the prompt of a default unit.
    EXPECT_EQ(whole, SimUnit().texts().prompt);
    EXPECT_EQ(prompt(7), pieces);
    EXPECT_NE(prompt(8), pieces);
}

// A full login and listing; the unit falls silent at the step named, and from there on nothing
// comes back at all, live events included.
TEST(SimFaults, SilenceFromAStepCutsEverythingAfterIt) {
    // TAB, the eight password digits, CR, "4", "2" and three ESCs make 15 one-byte steps, each
    // sent at time i.
    const QList<QByteArray> script = {"\t", "1",  "2", "3", "4",    "5",    "6",   "7",
                                      "8",  "\r", "4", "2", "\x1b", "\x1b", "\x1b"};
    struct Case {
        Stage stage;
        int bytes;      // silentAfterBytes
        int firstMute;  // index in the script of the first step left unanswered
    };
    // Wake mutes the first step, Password the first digit, Login the CR, Menu "4" and List "2".
    // silentAfterBytes N mutes from step N, since each step is one byte.
    const QList<Case> cases = {
        {Stage::Wake, -1, 0},  {Stage::Password, -1, 1}, {Stage::Login, -1, 9},
        {Stage::Menu, -1, 10}, {Stage::List, -1, 11},    {Stage::None, 0, 0},
        {Stage::None, 5, 5},   {Stage::None, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("stage %1, bytes %2").arg(int(c.stage)).arg(c.bytes).toStdString());
        SimConfig config;
        config.silentFrom = c.stage;
        config.silentAfterBytes = c.bytes;
        SimUnit unit(config);
        for (int i = 0; i < script.size(); ++i) {
            const QByteArray answer = send(unit, script[i], i);
            EXPECT_EQ(answer.isEmpty(), i >= c.firstMute) << "step " << i;
        }
        EXPECT_TRUE(unit.isSilent());
        unit.scheduleLiveEvent({12, 5, QTime(14, 23, 45), "0007", 'B', true}, 100);
        unit.injectGarbage(10, 100);
        // While silent, neither the live event nor the injected garbage comes out.
        EXPECT_EQ(unit.takeOutput(1000), "");
        // The console went on inside: the session was closed by the last ESC.
        EXPECT_EQ(unit.level(), Level::Top);

        // After silence is lifted, TAB gets a prompt again.
        unit.setSilent(false);
        EXPECT_TRUE(send(unit, "\t", 2000).endsWith(kBackspaces));
    }
}

TEST(SimFaults, SilenceFromTheDateEntryKeepsTheQuestionsAnswered) {
    SimConfig config;
    config.silentFrom = Stage::DateEntry;
    SimUnit unit(config);
    // Logs in and goes into the date entry; the next two answers are still given.
    send(unit, "\t12345678\r1", 0);
    EXPECT_TRUE(send(unit, "1", 0).endsWith("] >>"));
    EXPECT_TRUE(send(unit, "n", 0).endsWith(">>"));
    // The first date character, and everything after it, gets no answer.
    EXPECT_EQ(send(unit, "0", 0), "");
    EXPECT_EQ(send(unit, "\r\x1b", 0), "");
}

// The PC's way of typing: re-send a character until its echo comes (at most 10 times).
struct Typed {
    int resends = 0;
    bool allEchoed = true;
};
// An empty echoOf expects each character back as itself. Each character gets up to 10 sends: after
// the 10th failure the loop gives up without counting a resend, so a character never echoed costs
// 9 resends.
Typed typeWithResend(SimUnit& unit, const QByteArray& text, const QByteArray& echoOf, qint64 now) {
    Typed typed;
    for (char c : text) {
        const QByteArray echo = echoOf.isEmpty() ? QByteArray(1, c) : echoOf;
        int tries = 0;
        while (send(unit, QByteArray(1, c), now) != echo) {
            if (++tries == 10) {
                typed.allEchoed = false;
                break;
            }
            ++typed.resends;
        }
    }
    return typed;
}

TEST(SimFaults, DroppedPasswordEchoes) {
    struct Case {
        EchoFault fault;
        int resends;
        bool allEchoed;
        bool loggedIn;
    };
    const QList<Case> cases = {
        {{3, 2, false}, 2, true, true},      // the third character lost twice on the line
        {{3, 1, true}, 1, true, false},      // taken without echo: the entry gets 9 characters
        {{0, 4, false}, 4, true, true},      // the first four echoes missing, whichever character
        {{0, -1, false}, 72, false, false},  // never any echo
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("position %1, times %2, kept %3")
                         .arg(c.fault.position)
                         .arg(c.fault.times)
                         .arg(c.fault.kept)
                         .toStdString());
        SimConfig config;
        config.noHashEcho = c.fault;
        SimUnit unit(config);
        send(unit, "\t", 0);
        const Typed typed = typeWithResend(unit, "12345678", "#", 0);
        EXPECT_EQ(typed.resends, c.resends);
        EXPECT_EQ(typed.allEchoed, c.allEchoed);
        // A successful login answers CR with text ending in ">>>".
        EXPECT_EQ(send(unit, "\r", 0).endsWith(">>>"), c.loggedIn);
    }
}

TEST(SimFaults, DroppedDateEchoIsResentAndTheDateStillTaken) {
    SimConfig config;
    // The fourth character typed in the date loses its echo three times and is not kept, so three
    // resends give the same date.
    config.noEchoChar = EchoFault{4, 3, false};
    SimUnit unit(config);
    send(unit, "\t12345678\r11n", 0);
    const Typed typed = typeWithResend(unit, "05/03/26", {}, 0);
    EXPECT_EQ(typed.resends, 3);
    EXPECT_TRUE(send(unit, "\r", 0).contains("CONTINUARE"));
    // 05/03/26 is read as day, month and two-digit year: 5 March 2026.
    EXPECT_EQ(unit.unitClock(0).date(), QDate(2026, 3, 5));
}

TEST(SimFaults, SessionTimeoutDropsBackToTopSilently) {
    SimConfig config;
    config.sessionTimeoutMs = 60000;
    SimUnit unit(config);
    send(unit, "\t12345678\r", 0);
    // At 59999 ms the session is still open, one ms short of the 60000 limit.
    EXPECT_EQ(send(unit, "4", 59999).right(3), ">>>");
    unit.scheduleLiveEvent({12, 5, QTime(14, 23, 45), "0007", 'B', true}, 120000);
    // The event at 120000 prints alone, so the timeout closed the session without sending
    // anything.
    EXPECT_EQ(unit.takeOutput(120000), "12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45\r\n");
    EXPECT_EQ(unit.level(), Level::Top);
    EXPECT_TRUE(send(unit, "\t", 120001).endsWith(kBackspaces));
}

}  // namespace
}  // namespace kvr::sim
