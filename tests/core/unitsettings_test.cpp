#include <gtest/gtest.h>

#include "link/console.h"
#include "operations/unitsettings.h"
#include "sim/simport.h"

namespace kvr {
namespace {

const ConsoleWords kWords[] = {
    {},
    {"FINE", "Attivato", "CONTINUARE", "s", "n"},
    {"**  FIN  **", "Autorise", "CONTINUER", "o", "n"},
    {"END", "Activated", "EXIT", "y", "n"},
};

// The unit on port 1 of a line on a virtual clock, and a console that counts its stages.
struct Line {
    explicit Line(sim::SimConfig config = {}) : unit(std::move(config)) {
        port.attach(1, &unit);
        EXPECT_TRUE(port.open(1, QStringLiteral("9600,N,8,1")));
        console.setProgress([this] { ++stages; });
    }
    // What the PC wrote, one write per entry.
    QList<QByteArray> writes() const {
        QList<QByteArray> out;
        for (const auto& s : port.sent()) out << s.bytes;
        return out;
    }
    VirtualClock clock;
    sim::SimUnit unit;
    sim::SimPort port{clock};
    Console console{port, clock, kWords[unit.config().language]};
    int stages = 0;
};

sim::SimConfig inLanguage(int language) {
    sim::SimConfig c;
    c.language = language;
    return c;
}

TEST(UnitClockTest, TheDateAndTimeAreTypedOneEchoedCharacterAtATime) {
    Line line;
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(
        allineaDataOra(line.console, "12345678", [&] { return now.addMSecs(line.clock.nowMs()); }));
    EXPECT_EQ(line.stages, 16);
    const QList<QByteArray> w = line.writes();
    const qsizetype date = w.indexOf("0");
    ASSERT_GE(date, 0);
    EXPECT_EQ(w.mid(date, 8), QList<QByteArray>({"0", "5", "/", "0", "3", "/", "2", "6"}));
    const qsizetype time = w.indexOf("9", date + 8) - 1;
    EXPECT_EQ(w.mid(time, 8), QList<QByteArray>({"0", "9", ":", "0", "7", ":", "0", "3"}));
    // The unit's clock now runs from the PC's date and time (read when each was typed).
    const QDateTime set = line.unit.unitClock(line.clock.nowMs());
    EXPECT_EQ(set.date(), QDate(2026, 3, 5));
    EXPECT_LE(qAbs(set.time().secsTo(QTime(9, 7, 3))), 2);
    EXPECT_EQ(line.unit.level(), sim::Level::Top);
}

TEST(UnitClockTest, AnUnechoedDateCharacterIsSentAgainAfterEachSecond) {
    sim::SimConfig config;
    config.noEchoChar = sim::EchoFault{4, 2, false};  // the 4th date character: two echoes lost
    Line line(config);
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 7, 3));
    ASSERT_TRUE(allineaDataOra(line.console, "12345678", [&] { return now; }));
    // The date entry follows the "n" answer; its 4th character "0" is sent until echoed.
    QList<qint64> sendsOfFourth;
    bool inDate = false;
    int slashes = 0;
    for (const auto& s : line.port.sent()) {
        if (s.bytes == "n") inDate = true;
        if (!inDate) continue;
        if (s.bytes == "/" && ++slashes == 2) break;
        if (slashes == 1 && s.bytes == "0") sendsOfFourth << s.atMs;
    }
    ASSERT_EQ(sendsOfFourth.size(), 3);
    EXPECT_GE(sendsOfFourth[1] - sendsOfFourth[0], 1000);
    EXPECT_GE(sendsOfFourth[2] - sendsOfFourth[1], 1000);
}

TEST(UnitPasswordTest, ChangedOnlyWithTheRightCurrentPasswordInEachLanguage) {
    for (int language : {1, 2, 3}) {
        Line line(inLanguage(language));
        ASSERT_TRUE(cambiaPasswordUnita(line.console, "12345678", "ABCDEFGH")) << language;
        EXPECT_EQ(line.stages, 12);
        EXPECT_EQ(line.unit.password(), "ABCDEFGH");
        EXPECT_TRUE(line.writes().contains(kWords[language].yesKey));  // "s", "o", "y"

        EXPECT_EQ(cambiaPasswordUnita(line.console, "12345678", "ZZZZZZZZ").code(), Code::Refused);
        EXPECT_EQ(line.unit.password(), "ABCDEFGH");
    }
}

TEST(UnitBaudTest, TheChosenRateWaitsForTheUnitsReset) {
    Line line;
    ASSERT_TRUE(cambiaBaudrate(line.console, "12345678", 2));
    EXPECT_EQ(line.stages, 10);
    EXPECT_EQ(line.unit.pendingSpeed(), 2400);
    EXPECT_EQ(line.unit.speed(), 9600);
    EXPECT_EQ(line.unit.level(), sim::Level::Top);

    Line none;
    ASSERT_TRUE(
        cambiaBaudrate(none.console, "12345678", 0));  // nothing chosen: the unit refuses "0"
    EXPECT_FALSE(none.unit.pendingSpeed().has_value());
}

TEST(UnitBaudTest, ChoicesAndSettingsTexts) {
    EXPECT_EQ(settingsOfChoice(2), QStringLiteral("2400,N,8,1"));
    EXPECT_EQ(settingsOfChoice(0), QString());
    EXPECT_EQ(choiceOfSettings(QStringLiteral("4800,N,8,1")), 3);
    EXPECT_EQ(choiceOfSettings(QStringLiteral("19200,N,8,1")), 0);  // hand-edited: none
}

// A unit that falls silent at any stage ends each operation with a connection problem, in
// bounded time.
TEST(UnitSettingsTest, SilenceAtAnyStageIsAConnectionProblem) {
    using Op = std::function<Status(Console&)>;
    const QDateTime now(QDate(2026, 3, 5), QTime(9, 7, 3));
    const std::pair<const char*, Op> operations[] = {
        {"clock", [&](Console& c) { return allineaDataOra(c, "12345678", [&] { return now; }); }},
        {"password", [](Console& c) { return cambiaPasswordUnita(c, "12345678", "ABCDEFGH"); }},
        {"baud", [](Console& c) { return cambiaBaudrate(c, "12345678", 2); }},
    };
    for (const auto& [name, run] : operations) {
        // Every prefix of the dialogue: silent after the unit has answered n bytes.
        for (int answered = 0; answered < 400; answered += 7) {
            sim::SimConfig config;
            config.silentAfterBytes = answered;
            Line line(config);
            const Status s = run(line.console);
            if (s) break;  // the whole dialogue fits in `answered` bytes
            EXPECT_EQ(s.code(), Code::Timeout) << name << " after " << answered;
            EXPECT_LE(line.clock.nowMs(), 60000) << name << " after " << answered;
        }
    }
}

}  // namespace
}  // namespace kvr
