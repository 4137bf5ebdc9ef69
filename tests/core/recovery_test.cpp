// After a silence: a conversation that fails takes the console back to its top level, every
// presence check climbs out of whatever menu the console was left in, and live events flow
// again once the unit answers. Against the in-process unit, on a virtual clock.

#include <gtest/gtest.h>

#include <functional>

#include "events/livereader.h"
#include "link/console.h"
#include "link/detection.h"
#include "operations/download.h"
#include "operations/unitsettings.h"
#include "sim/simport.h"
#include "support/forwardingport.h"
#include "support/support.h"

namespace kvr {
namespace {

using sim::Level;

const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};
const QString kSettings = QStringLiteral("9600,N,8,1");
const QByteArray kPassword = "12345678";
const ConsoleLimits kLimits;

// Keys that leave the console at each of its levels.
struct Place {
    const char* name;
    QByteArray keys;
    Level level;
};
const Place kPlaces[] = {
    {"top", "", Level::Top},
    {"password prompt", "\t", Level::Prompt},
    {"half a password", "\t1234", Level::Prompt},
    {"main menu", "\t12345678\r", Level::Main},
    {"listings menu", "\t12345678\r4", Level::Listings},
    {"after a listing", "\t12345678\r42", Level::Listed},
    {"settings menu", "\t12345678\r1", Level::Settings},
    {"half a date", "\t12345678\r11n05/", Level::DateEntry},
    {"date taken", "\t12345678\r11n05/03/26\r", Level::Continue},
    {"rate choice", "\t12345678\r13n", Level::BaudChoice},
    {"half a new password", "\t12345678\r14s123", Level::NewPassword},
    {"password changed", "\t12345678\r14s12345678\r12345678\r", Level::PasswordSet},
};

// The unit on port 1 of the main port.
struct Bench {
    explicit Bench(sim::SimConfig config = {}) : unit(std::move(config)) {
        port.attach(1, &unit);
        EXPECT_TRUE(port.open(1, kSettings));
    }
    // Types `keys` and throws away what the unit answers.
    void type(const QByteArray& keys) {
        EXPECT_TRUE(port.write(keys));
        discardInput(port, clock, kLimits.stepMs);
    }
    // The reconnection loop: a check every 4 seconds, at most `attempts` of them; how many it
    // took to find the unit (0: not found).
    int reconnect(int attempts) {
        for (int n = 1; n <= attempts; ++n) {
            if (n > 1) clock.advance(4000);
            if (chkConKVR(port, clock, 1, 1, kSettings)) return n;
        }
        return 0;
    }
    // A live event at the unit, and the users the live reader then reports.
    QStringList liveEvent() {
        unit.scheduleLiveEvent({0, 0, QTime(), "0007", 'B', true}, clock.nowMs() + 500);
        QStringList users;
        LiveReader::Hooks hooks;
        hooks.reported = [&](const QByteArray&, const EventRow& row, const Status&) {
            users << row.NumUte;
        };
        if (port.waitForData(2000)) reader.onData(port, clock, hooks);
        return users;
    }

    VirtualClock clock;
    sim::SimUnit unit;
    sim::SimPort port{clock};
    LiveReader reader{"Attivato", [] { return QDate(2026, 5, 12); }};
};

TEST(PresenceCheck, ClimbsOutOfAnyLevelWithoutWaitingOutATimeLimit) {
    for (const Place& p : kPlaces) {
        SCOPED_TRACE(p.name);
        Bench b;
        b.type(p.keys);
        ASSERT_EQ(b.unit.level(), p.level);
        const qint64 start = b.clock.nowMs();
        EXPECT_TRUE(chkConKVR(b.port, b.clock, 1, 1, kSettings));
        EXPECT_EQ(b.unit.level(), Level::Top);
        // At the top one answer, deeper one menu per level: no round waits for its limit.
        EXPECT_LT(b.clock.nowMs() - start, kLimits.wakeMs);
        EXPECT_EQ(b.liveEvent(), QStringList{"0007"});
    }
}

TEST(PresenceCheck, AMuteUnitCostsOneWakeUpLimitAndIsNotFound) {
    Bench b;
    b.unit.setSilent(true);
    const qint64 start = b.clock.nowMs();
    EXPECT_FALSE(chkConKVR(b.port, b.clock, 1, 1, kSettings));
    EXPECT_EQ(b.clock.nowMs() - start, kLimits.wakeMs);
    EXPECT_FALSE(b.port.isOpen());
}

TEST(BackToTop, FromAnyLevelWhetherTheUnitAnswersOrOnlyHears) {
    const int unansweredMs = kLimits.wakeMs + 3 * 250;
    for (const bool mute : {false, true}) {
        for (const Place& p : kPlaces) {
            SCOPED_TRACE(std::string(p.name) + (mute ? ", unit mute" : ""));
            Bench b;
            b.type(p.keys);
            b.unit.setSilent(mute);
            const qint64 start = b.clock.nowMs();
            Console console(b.port, b.clock, kItalian);
            const bool confirmed = console.backToTop();
            const qint64 spent = b.clock.nowMs() - start;
            EXPECT_EQ(b.unit.level(), Level::Top);
            // "]" confirms the top; at the top already, or from a mute unit, nothing does.
            const bool answers = !mute && p.level != Level::Top;
            EXPECT_EQ(confirmed, answers);
            EXPECT_LE(spent, answers ? kLimits.wakeMs - 1 : unansweredMs);
        }
    }
}

// The main port; its device is pulled out as soon as the unit has begun a listing.
class PulledMidListing final : public test::ForwardingPort {
  public:
    PulledMidListing(sim::SimPort& port, const sim::SimUnit& unit)
        : ForwardingPort(port), simPort_(port), unit_(unit) {}
    Status write(const QByteArray& bytes) override {
        const Status s = port_.write(bytes);
        if (unit_.level() == Level::Listed) simPort_.setPresent(1, false);
        return s;
    }

  private:
    sim::SimPort& simPort_;
    const sim::SimUnit& unit_;
};

using Operation = std::function<Status(Console&, const QString& captureFile)>;

Status download(Console& c, const QString& file) {
    DownloadCounters counters;
    return scaricaEventi(c, kPassword, file, {}, counters);
}

TEST(Recovery, AfterTheUnitFallsSilentLiveEventsFlowOnceItAnswersAgain) {
    const Operation login = [](Console& c, const QString&) { return c.login(kPassword); };
    const Operation setClock = [](Console& c, const QString&) {
        return allineaDataOra(c, kPassword,
                              [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7)); });
    };
    const Operation setRate = [](Console& c, const QString&) {
        return cambiaBaudrate(c, kPassword, 2);
    };
    enum class Fault { SilentFrom, MuteAtTheTop, PulledMidListing };
    struct Case {
        const char* name;
        Fault fault;
        sim::Stage stage;
        Operation operation;  // what runs while the unit is silent; none: a presence check
        Level leftAt;         // where the console stands once the silence is over
        int attempts;         // reconnection attempts until the unit is found
    };
    const Case cases[] = {
        {"silent from the password echoes", Fault::SilentFrom, sim::Stage::Password, login,
         Level::Top, 1},
        {"silent after the password", Fault::SilentFrom, sim::Stage::Login, download, Level::Top,
         1},
        {"silent in the middle of the event list", Fault::SilentFrom, sim::Stage::List, download,
         Level::Top, 1},
        {"silent in the date entry", Fault::SilentFrom, sim::Stage::DateEntry, setClock, Level::Top,
         1},
        {"silent in the settings menus", Fault::SilentFrom, sim::Stage::Menu, setRate, Level::Top,
         1},
        // The presence check's TAB opens the prompt of a unit that cannot answer.
        {"mute at the top across a presence check", Fault::MuteAtTheTop, sim::Stage::None, nullptr,
         Level::Prompt, 1},
        // The unit hears none of the ESCs: its console stays in the listing. The first attempt
        // finds the old port handle dead and closes it; the second opens the port afresh.
        {"device pulled in the middle of the event list", Fault::PulledMidListing, sim::Stage::None,
         download, Level::Listed, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimConfig config;
        config.silentFrom = c.stage;
        Bench b(config);
        test::TempProgramDir dir;
        if (c.fault == Fault::MuteAtTheTop) b.unit.setSilent(true);

        if (c.operation) {
            PulledMidListing pulling(b.port, b.unit);
            BytePort& line =
                c.fault == Fault::PulledMidListing ? static_cast<BytePort&>(pulling) : b.port;
            Console console(line, b.clock, kItalian);
            const Status s = c.operation(console, dir.path(kFileScarico));
            EXPECT_EQ(s.code(), c.fault == Fault::PulledMidListing ? Code::Port : Code::Timeout);
        } else {
            EXPECT_FALSE(chkConKVR(b.port, b.clock, 1, 1, kSettings));
        }

        // The unit answers again.
        b.unit.setSilent(false);
        b.port.setPresent(1, true);
        EXPECT_EQ(b.unit.level(), c.leftAt);
        const qint64 back = b.clock.nowMs();
        EXPECT_EQ(b.reconnect(3), c.attempts);
        EXPECT_EQ(b.unit.level(), Level::Top);
        EXPECT_EQ(b.liveEvent(), QStringList{"0007"});
        EXPECT_LE(b.clock.nowMs() - back, (c.attempts - 1) * 4000 + 1000);
    }
}

}  // namespace
}  // namespace kvr
