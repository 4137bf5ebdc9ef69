// The simulated unit's console, driven byte by byte on a virtual time base: the transcripts
// the PC program relies on, in the three console languages.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>

#include "link/console.h"
#include "sim/simunit.h"

namespace kvr::sim {
namespace {

// The console words of each language, written out here so that the tests pin them.
struct Lang {
    int number;
    // Appears in the prompt a tab brings.
    QByteArray promptWord;
    // Printed after a refused password and in no other text.
    QByteArray endWord;
    // In an event line only when the event was activated.
    QByteArray activated;
    // On the line that closes a date, time or speed entry.
    QByteArray continueWord;
    // Typed to answer yes to the password question.
    char yesKey;
    // In a user's channel column when the user has that right.
    char yesLetter;
    // In the enabled column of an enabled user.
    char enabledLetter;
};

// Ordered by number, so kLangs[n - 1] is language n.
const QList<Lang> kLangs = {
    {1, "INTRODURRE", "FINE", "Attivato", "CONTINUARE", 's', 'S', 'A'},
    {2, "INTRODUISEZ", "**  FIN  **", "Autorise", "CONTINUER", 'o', 'O', 'V'},
    {3, "ENTER", "END", "Activated", "EXIT", 'y', 'Y', 'E'},
};

const QByteArray kEsc("\x1b");
const QByteArray kBackspaces(8, '\b');

SimConfig withLanguage(int language) {
    SimConfig config;
    config.language = language;
    return config;
}

// A unit and the time; each send() hands the unit bytes at the unit's own speed and returns
// what it answers at once.
struct Bench {
    // now starts at 0 and the Bench never moves it, so send() returns only answers due at once.
    explicit Bench(SimConfig config = {}) : unit(std::move(config)) {}

    QByteArray send(const QByteArray& bytes) {
        // Bytes arrive at the unit's current speed, so they are always understood; takeOutput(now)
        // hands back only what is due by now, and output due later, as with slowMs, stays in the
        // unit.
        unit.receive(bytes, now, unit.speed());
        return unit.takeOutput(now);
    }
    // One byte at a time, each answer kept apart.
    QList<QByteArray> type(const QByteArray& text) {
        QList<QByteArray> answers;
        // One answer per character, so echoes can be checked key by key.
        for (char c : text) answers.append(send(QByteArray(1, c)));
        return answers;
    }
    QByteArray login() {
        // Uses the password the unit holds now, so it still works after a change; the answer to CR
        // is the main menu.
        send("\t");
        send(unit.password());
        return send("\r");
    }

    qint64 now = 0;
    SimUnit unit;
};

// The lines of a listing as the PC captures them: CR ends a line, other control bytes drop.
QList<QByteArray> captured(const QByteArray& text) {
    // Starts with one empty line, so "2\r\nX" gives "2" and "X", and text ending in CR ends with
    // an empty line; LF, backspaces, ESC and any byte outside 32..126 are dropped.
    QList<QByteArray> lines{QByteArray()};
    for (char c : text) {
        if (c == '\r') {
            lines.append(QByteArray());
        } else if (c >= 32 && c <= 126) {
            lines.last() += c;
        }
    }
    return lines;
}

TEST(SimLogin, PromptEchoesAndMenuInEachLanguage) {
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        Bench bench(withLanguage(lang.number));
        const QByteArray prompt = bench.send("\t");
        EXPECT_TRUE(prompt.startsWith("\r\n"));
        EXPECT_TRUE(prompt.contains(lang.promptWord));
        // Eight dots for the password, then eight backspaces that bring the cursor back over them.
        EXPECT_TRUE(prompt.endsWith("........" + kBackspaces));
        // Exactly one run of eight backspaces.
        EXPECT_EQ(prompt.count(kBackspaces), 1);
        // The PC recognises the language by its own rule (last match wins).
        EXPECT_EQ(consoleLanguage(prompt), lang.number);

        // Every password character is echoed as '#', whatever it is.
        for (const QByteArray& echo : bench.type("12345678")) EXPECT_EQ(echo, "#");
        const QByteArray menu = bench.send("\r");
        EXPECT_TRUE(menu.endsWith(">>>"));
        // The end word marks a failed login, so it must be absent here.
        EXPECT_FALSE(menu.contains(lang.endWord));
        EXPECT_EQ(bench.unit.level(), Level::Main);
    }
}

TEST(SimLogin, WrongPasswordEndsAtTopWithTheEndWord) {
    // A changed digit, seven and nine characters, and nothing at all; each gets exactly CR LF, the
    // end word, CR LF and "]".
    const QList<QByteArray> wrong = {"12345670", "1234567", "123456789", ""};
    for (const Lang& lang : kLangs) {
        for (const QByteArray& password : wrong) {
            SCOPED_TRACE(lang.number);
            SCOPED_TRACE(password.toStdString());
            Bench bench(withLanguage(lang.number));
            bench.send("\t");
            for (const QByteArray& echo : bench.type(password)) EXPECT_EQ(echo, "#");
            EXPECT_EQ(bench.send("\r"), "\r\n" + lang.endWord + "\r\n]");
            EXPECT_EQ(bench.unit.level(), Level::Top);
        }
    }
}

TEST(SimLogin, EscLeavesThePromptAndIsSilentAtTop) {
    Bench bench;
    bench.send("\t");
    bench.type("123");
    // ESC at the prompt returns to the top level with "\r\n]"; there, ESC and a menu key get no
    // answer.
    EXPECT_EQ(bench.send(kEsc), "\r\n]");
    EXPECT_EQ(bench.send(kEsc), "");
    EXPECT_EQ(bench.send("4"), "");
    // A fresh prompt starts a fresh password: the three characters typed before are gone.
    bench.send("\t");
    bench.send("12345678");
    EXPECT_TRUE(bench.send("\r").endsWith(">>>"));
}

// From a point inside the menus, every ESC but the last answers a menu ">>>", the last one
// "\r\n]"; one ESC more at the top level says nothing.
TEST(SimMenus, EscCountsBackToTheTopLevel) {
    // escapes counts the ESCs from that point back to the top, the last one answered "\r\n]"; for
    // example "1", "4", "n" needs 2, because a no to the password question returns to the settings
    // menu.
    struct Case {
        QList<QByteArray> keys;  // after the login
        int escapes;
    };
    const QList<Case> cases = {
        {{}, 1},
        {{"1"}, 2},
        {{"4"}, 2},
        {{"4", "2"}, 3},
        {{"4", "1"}, 3},
        {{"4", "2", "1"}, 3},
        {{"1", "1", "n", "05/03/26", "\r"}, 3},
        {{"1", "3", "n", "4"}, 3},
        {{"1", "4", "n"}, 2},
        {{"1", "4", "s", "87654321", "\r", "87654321", "\r"}, 3},
        {{"1", "4", "s", "87654321", "\r", "87654320", "\r"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.join('|').toStdString());
        Bench bench;
        bench.login();
        for (const QByteArray& key : c.keys) bench.send(key);
        // Every ESC but the last must be answered by a menu.
        for (int i = 1; i < c.escapes; ++i) EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_EQ(bench.send(kEsc), "\r\n]");
        EXPECT_EQ(bench.unit.level(), Level::Top);
        // At the top level ESC is silent.
        EXPECT_EQ(bench.send(kEsc), "");
    }
}

TEST(SimMenus, UnknownKeysAreIgnored) {
    Bench bench;
    bench.login();
    // None of these keys leads anywhere from the main menu: each gets nothing and the level stays
    // Main.
    for (const char* key : {"2", "3", "9", "\t", "\r", "x"}) EXPECT_EQ(bench.send(key), "");
    EXPECT_EQ(bench.unit.level(), Level::Main);
    EXPECT_TRUE(bench.send("1").endsWith(">>>"));
    // The settings menu likewise ignores keys outside its choices.
    for (const char* key : {"0", "5", "\r"}) EXPECT_EQ(bench.send(key), "");
    EXPECT_EQ(bench.unit.level(), Level::Settings);
}

// Stored events of every kind, listed as the download captures them.
TEST(SimLists, EventListLinesCarryTheEightCharacterPrefixAndTheLiveLayout) {
    // One event of each kind: channel B activated, channel D not activated, and channel 0, which
    // prints no channel.
    const QList<SimEvent> events = {
        {12, 5, QTime(14, 23, 45), "0007", 'B', true},
        {1, 12, QTime(0, 0, 1), "0010", 'D', false},
        {31, 1, QTime(23, 59, 59), "0123", 0, false},
    };
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        SimConfig config = withLanguage(lang.number);
        config.events = events;
        Bench bench(config);
        bench.login();
        bench.send("4");
        const QByteArray listing = bench.send("2");
        // ">>>" occurs once, at the very end, so a capture that stops at the first ">>>" holds the
        // whole list.
        EXPECT_EQ(listing.indexOf(">>>"), listing.size() - 3);  // the capture ends there only

        const QList<QByteArray> lines = captured(listing);
        // The echo line, one line per event, then an empty line.
        ASSERT_GT(lines.size(), events.size() + 2);
        // The first captured line is the echo of the key "2".
        EXPECT_EQ(lines[0], "2");
        for (int i = 0; i < events.size(); ++i) {
            SCOPED_TRACE(i);
            const SimEvent& e = events[i];
            const QByteArray prefixed = lines[i + 1];
            // The index right-justified to four, then ")   ": event 1 gives "   1)   ", eight
            // characters in all.
            EXPECT_EQ(prefixed.left(8), QByteArray::number(i + 1).rightJustified(4, ' ') + ")   ");
            const QByteArray line = prefixed.mid(8);
            // Day and month are zero-padded: day 1, month 12 gives "01/12".
            EXPECT_EQ(line.left(5), QStringLiteral("%1/%2")
                                        .arg(e.day, 2, 10, QChar(u'0'))
                                        .arg(e.month, 2, 10, QChar(u'0'))
                                        .toLatin1());
            // Byte 6, after "DD/MM ", is '-'.
            EXPECT_EQ(line[6], '-');
            // The four characters after '#' are the user number.
            EXPECT_EQ(line.mid(line.indexOf('#') + 1, 4), e.user.toLatin1());
            const qsizetype quote = line.indexOf('"');
            // The channel letter follows the first '"'; an event on channel 0 has no '"' at all.
            if (e.channel != 0) {
                ASSERT_GE(quote, 0);
                EXPECT_EQ(line[quote + 1], e.channel);
            } else {
                EXPECT_EQ(quote, -1);
            }
            EXPECT_EQ(line.contains(lang.activated), e.activated);
            // Each line ends with the time as HH:mm:ss, so the second event ends "00:00:01".
            EXPECT_EQ(line.right(8), e.time.toString(u"HH:mm:ss").toLatin1());
        }
        EXPECT_EQ(lines[events.size() + 1], "");
        // The events stay in the unit.
        EXPECT_EQ(bench.send("2"), listing);
    }
}

TEST(SimLists, EmptyEventListIsTheEchoThenAnEmptyLine) {
    Bench bench;
    bench.login();
    bench.send("4");
    const QList<QByteArray> lines = captured(bench.send("2"));
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], "2");
    EXPECT_EQ(lines[1], "");
}

TEST(SimLists, UserListColumnsSitWhereThePcCutsThem) {
    // A user with a name, a disabled user with no rights and no name, and a user with every right.
    const QList<SimUser> users = {
        {"0001", {true, false, true, false}, true, "ROSSI MARIO"},
        {"0002", {false, false, false, false}, false, ""},
        {"0100", {true, true, true, true}, true, "X"},
    };
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        SimConfig config = withLanguage(lang.number);
        config.users = users;
        Bench bench(config);
        bench.login();
        bench.send("4");
        const QByteArray listing = bench.send("1");
        EXPECT_EQ(listing.indexOf(">>>"), listing.size() - 3);

        const QList<QByteArray> lines = captured(listing);
        // The echo, a title, the dashes, one line per user, then an empty line.
        ASSERT_GT(lines.size(), users.size() + 4);
        EXPECT_EQ(lines[0], "1");
        EXPECT_FALSE(lines[1].startsWith(" ----"));
        EXPECT_TRUE(lines[2].startsWith(" ----"));
        for (int i = 0; i < users.size(); ++i) {
            SCOPED_TRACE(i);
            const SimUser& u = users[i];
            // Trimmed, the columns are: number at 0-3, the right of channel ch at 8 + 5 * ch (8,
            // 13, 18, 23), enabled at 32, name from 40.
            const QByteArray line = lines[i + 3].trimmed();
            EXPECT_EQ(line.left(4), u.number.toLatin1());
            for (int ch = 0; ch < 4; ++ch) {
                EXPECT_EQ(line[8 + 5 * ch] == lang.yesLetter, u.rights[ch]) << "channel " << ch;
            }
            EXPECT_EQ(line[32] == lang.enabledLetter, u.enabled);
            if (u.name.isEmpty()) {
                // Without a name the line stops right after the enabled column, at 33 characters.
                EXPECT_EQ(line.size(), 33);
            } else {
                EXPECT_EQ(line.mid(40), u.name.toLatin1());
            }
        }
        EXPECT_EQ(lines[users.size() + 3], "");
    }
}

TEST(SimPassword, NewPasswordIsKeptOnlyWhenBothEntriesMatch) {
    struct Case {
        int language;
        QByteArray entry;
        QByteArray confirmation;
        bool changed;
    };
    // Matching entries are kept in every language; a mismatch, or matching entries of seven or
    // nine characters, leave the default "12345678".
    const QList<Case> cases = {
        {1, "87654321", "87654321", true}, {2, "abcdefgh", "abcdefgh", true},
        {3, "ABCD1234", "ABCD1234", true}, {1, "87654321", "87654320", false},
        {1, "1234567", "1234567", false},  {1, "123456789", "123456789", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.toStdString() + " / " + c.confirmation.toStdString());
        const Lang& lang = kLangs[c.language - 1];
        Bench bench(withLanguage(c.language));
        bench.login();
        bench.send("1");
        // "] >>:" ends the yes/no question, and "] >> ........" ends each eight-character entry.
        EXPECT_TRUE(bench.send("4").endsWith("] >>:"));
        EXPECT_TRUE(bench.send(QByteArray(1, lang.yesKey)).endsWith("] >> ........"));
        for (const QByteArray& echo : bench.type(c.entry)) EXPECT_EQ(echo, "#");
        EXPECT_TRUE(bench.send("\r").endsWith("] >> ........"));
        for (const QByteArray& echo : bench.type(c.confirmation)) EXPECT_EQ(echo, "#");
        EXPECT_TRUE(bench.send("\r").endsWith(">>>"));
        EXPECT_EQ(bench.unit.password(), c.changed ? c.entry : QByteArray("12345678"));

        // The next login takes the password the unit now holds, and no other.
        bench.send(kEsc + kEsc + kEsc);
        bench.send("\t");
        bench.send(c.changed ? c.entry : QByteArray("12345678"));
        EXPECT_TRUE(bench.send("\r").endsWith(">>>"));
    }
}

TEST(SimPassword, AnswerOtherThanYesLeavesThePassword) {
    // In English none of these is "y", so each counts as no: back to the settings menu with the
    // password unchanged.
    for (const char* answer : {"n", "s", "\x1b"}) {
        Bench bench(withLanguage(3));  // English: yes is "y", so "s" is no
        bench.login();
        bench.send("1");
        bench.send("4");
        EXPECT_TRUE(bench.send(answer).endsWith(">>>"));
        EXPECT_EQ(bench.unit.level(), Level::Settings);
        EXPECT_EQ(bench.unit.password(), "12345678");
    }
}

// The alignment walk: each date and time character comes back as itself, and the unit clock
// takes the values.
TEST(SimClock, DateAndTimeEntriesEchoAndSetTheClock) {
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        Bench bench(withLanguage(lang.number));
        bench.login();
        bench.send("1");
        EXPECT_TRUE(bench.send("1").endsWith("] >>"));
        // "n" brings an entry line ending ">>", not a menu's ">>>".
        const QByteArray entry = bench.send("n");
        EXPECT_TRUE(entry.endsWith(">>"));
        EXPECT_FALSE(entry.endsWith(">>>"));
        const QByteArray date = "05/03/26";
        const QList<QByteArray> dateEchoes = bench.type(date);
        // Date and time characters echo as themselves, unlike password characters.
        for (int i = 0; i < date.size(); ++i) EXPECT_EQ(dateEchoes[i], date.mid(i, 1));
        // CR stores the value and prints the continue line; ESC then returns to the settings menu.
        EXPECT_TRUE(bench.send("\r").contains(lang.continueWord));
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_EQ(bench.unit.level(), Level::Settings);

        EXPECT_TRUE(bench.send("2").endsWith("] >>"));
        EXPECT_TRUE(bench.send("n").endsWith(">>"));
        const QByteArray time = "09:07:03";
        const QList<QByteArray> timeEchoes = bench.type(time);
        for (int i = 0; i < time.size(); ++i) EXPECT_EQ(timeEchoes[i], time.mid(i, 1));
        EXPECT_TRUE(bench.send("\r").contains(lang.continueWord));
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));

        // Read at now, still 0, the clock gives exactly the entered date and time.
        EXPECT_EQ(bench.unit.unitClock(bench.now),
                  QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), Qt::UTC));
        // The clock runs on from there.
        EXPECT_EQ(bench.unit.unitClock(bench.now + 61000).time(), QTime(9, 8, 4));
    }
}

TEST(SimClock, InvalidEntryStillEndsOnTheContinueLineButKeepsTheClock) {
    struct Case {
        QByteArray menuKey;
        QByteArray text;
    };
    // 31 February, an unpadded date, hour 24, an unpadded time and an empty entry: each is
    // refused, yet the entry still ends on the continue line.
    const QList<Case> cases = {
        {"1", "31/02/26"}, {"1", "5/3/2026"}, {"2", "24:00:00"}, {"2", "9:7:3"}, {"1", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Bench bench;
        const QDateTime before = bench.unit.unitClock(0);
        bench.login();
        bench.send("1");
        bench.send(c.menuKey);
        bench.send("n");
        bench.send(c.text);
        EXPECT_TRUE(bench.send("\r").contains("CONTINUARE"));
        // Time stays at 0, so comparing with the clock read before the login shows that nothing
        // was stored.
        EXPECT_EQ(bench.unit.unitClock(0), before);
    }
}

TEST(SimBaud, NewSpeedWaitsForTheResetKey) {
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        Bench bench(withLanguage(lang.number));
        bench.login();
        bench.send("1");
        // "3" asks about the speed; after "n", the key "2" picks 2400, which is only held as
        // pending.
        EXPECT_TRUE(bench.send("3").endsWith("] >>"));
        EXPECT_TRUE(bench.send("n").endsWith("] >>"));
        EXPECT_TRUE(bench.send("2").contains(lang.continueWord));
        EXPECT_EQ(bench.unit.pendingSpeed(), 2400);
        EXPECT_EQ(bench.unit.speed(), 9600);
        // The PC's way out: three ESCs, the last one to "]".
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_EQ(bench.send(kEsc), "\r\n]");
        // Until RESET the unit still talks at its old speed.
        EXPECT_TRUE(bench.send("\t").endsWith(kBackspaces));
        bench.send(kEsc);

        // reset() applies the pending speed and clears it.
        bench.unit.reset(bench.now);
        EXPECT_EQ(bench.unit.speed(), 2400);
        EXPECT_EQ(bench.unit.pendingSpeed(), std::nullopt);
        // receive()'s third argument is the sender's speed: at 9600 the answer has no '.', and at
        // 2400 it is the prompt.
        bench.unit.receive("\t", bench.now, 9600);
        EXPECT_FALSE(bench.unit.takeOutput(bench.now).contains('.'));
        bench.unit.receive("\t", bench.now, 2400);
        EXPECT_TRUE(bench.unit.takeOutput(bench.now).endsWith(kBackspaces));
    }
}

TEST(SimBaud, ChoiceOutsideTheListKeepsTheSpeedAndTheWayOut) {
    // "0" and "5" lie outside the list and CR picks nothing: each still ends on the continue line,
    // sets no pending speed, and after a reset the speed is still 9600.
    for (const char* choice : {"0", "5", "\r"}) {
        SCOPED_TRACE(choice);
        Bench bench;
        bench.login();
        bench.send("1");
        bench.send("3");
        bench.send("n");
        EXPECT_TRUE(bench.send(choice).contains("CONTINUARE"));
        EXPECT_EQ(bench.unit.pendingSpeed(), std::nullopt);
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_TRUE(bench.send(kEsc).endsWith(">>>"));
        EXPECT_EQ(bench.send(kEsc), "\r\n]");
        bench.unit.reset(bench.now);
        EXPECT_EQ(bench.unit.speed(), 9600);
    }
}

// With an automatic reset the new speed takes effect by itself, in time order with the live
// events: one before the reset still comes at the old speed, one after it at the new speed. A
// RESET key pressed earlier takes the speed then and leaves nothing for later.
TEST(SimBaud, AnAutomaticResetAppliesTheNewSpeedByItself) {
    // speedAt2999 and speedAt3000 are the speeds once output has been taken 2999 and 3000 ms after
    // the choice.
    struct Case {
        const char* name;
        qint64 autoResetMs;
        qint64 keyAtMs;  // the RESET key pressed this long after the choice; -1: not pressed
        int speedAt2999;
        int speedAt3000;
    };
    const QList<Case> cases = {
        {"after three seconds", 3000, -1, 9600, 2400},
        {"never without the setting", 0, -1, 9600, 9600},
        {"the key pressed first", 3000, 1000, 2400, 2400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimConfig config;
        config.autoResetMs = c.autoResetMs;
        Bench bench(config);
        bench.login();
        bench.send("1");
        bench.send("3");
        bench.send("n");
        EXPECT_TRUE(bench.send("2").contains("CONTINUARE"));
        // Three ESCs bring the unit to the top level before time moves.
        for (int i = 0; i < 3; ++i) bench.send(kEsc);
        const qint64 chosen = bench.now;
        if (c.autoResetMs > 0 && c.keyAtMs < 0) {
            // With only the automatic reset ahead, it is the next scheduled output, at the choice
            // plus autoResetMs.
            EXPECT_EQ(bench.unit.nextOutputAt(), chosen + c.autoResetMs);
        }
        // Events at +2000 and +4000 fall on each side of the reset due at +3000.
        bench.unit.scheduleLiveEvent({12, 5, QTime(14, 30), "0001", 'A', true}, chosen + 2000);
        bench.unit.scheduleLiveEvent({12, 5, QTime(14, 31), "0002", 'B', true}, chosen + 4000);
        // Pressing RESET at +1000 applies 2400 then, so the automatic reset finds nothing pending.
        if (c.keyAtMs >= 0) bench.unit.reset(chosen + c.keyAtMs);

        // takeOutput runs the unit through everything due by that time, the reset included; the
        // first event is readable only while the speed is still 9600.
        const QByteArray before = bench.unit.takeOutput(chosen + 2999);
        EXPECT_EQ(bench.unit.speed(), c.speedAt2999);
        EXPECT_EQ(before.contains("#0001"), c.speedAt2999 == 9600) << before.toStdString();
        bench.unit.takeOutput(chosen + 3000);
        EXPECT_EQ(bench.unit.speed(), c.speedAt3000);
        EXPECT_EQ(bench.unit.level(), Level::Top);
        const QByteArray after = bench.unit.takeOutput(chosen + 4000);
        EXPECT_EQ(after.contains("#0002"), c.speedAt3000 == 9600) << after.toStdString();
        // Both events are delivered and no reset is pending, so nothing is left scheduled.
        EXPECT_EQ(bench.unit.nextOutputAt(), std::nullopt);
    }
}

TEST(SimBaud, ResetAbandonsASessionWithoutAWord) {
    SimConfig config;
    // The prompt is due 50 ms after the tab; a reset at 10 drops it, so nothing comes out by 100
    // and the level is Top.
    config.slowMs = 50;
    Bench bench(config);
    bench.send("\t");
    bench.unit.reset(10);  // the prompt had not left the unit yet
    EXPECT_EQ(bench.unit.level(), Level::Top);
    EXPECT_EQ(bench.unit.takeOutput(100), "");
}

// Every text of every language, checked against the tokens the PC searches for: a text must
// not look like a prompt, a menu or a question that it is not.
TEST(SimTexts, NoTextHoldsAnotherStepsToken) {
    // For each language, every text other than the prompt is checked against the tokens the PC
    // searches for.
    for (const Lang& lang : kLangs) {
        SCOPED_TRACE(lang.number);
        const ConsoleTexts& t = consoleTexts(lang.number);
        const QList<QByteArray> menus = {t.mainMenu, t.settingsMenu, t.listingsMenu};
        const QList<QByteArray> continueLines = {t.dateStored,  t.timeStored, t.dateInvalid,
                                                 t.timeInvalid, t.baudStored, t.baudInvalid};
        const QList<QByteArray> questions = {t.dateQuestion, t.timeQuestion, t.baudQuestion,
                                             t.baudChoices};
        const QList<QByteArray> eightChars = {t.newPassword, t.confirmPassword};
        const QList<QByteArray> others = {
            t.dateEntry,
            t.timeEntry,
            t.passwordChanged,
            t.passwordUnchanged,
            t.userTitle,
            t.userDashes,
            t.passwordQuestion,
            eventLine(t, {1, 2, QTime(3, 4, 5), "0001", 'A', false}),
            eventLine(t, {1, 2, QTime(3, 4, 5), "0001", 0, false}),
            userLine(t, {"0001", {true, false, true, false}, false, "NOME"})};
        const QList<QByteArray> all = menus + continueLines + questions + eightChars + others;

        EXPECT_EQ(consoleLanguage(t.prompt), lang.number);
        EXPECT_TRUE(t.prompt.contains('.'));
        for (const QByteArray& text : all) {
            SCOPED_TRACE(text.toStdString());
            // consoleLanguage gives 0 for every text but the prompt, so no text can be taken for a
            // prompt.
            EXPECT_EQ(consoleLanguage(text), 0);
            EXPECT_FALSE(text.contains(kBackspaces));
            EXPECT_FALSE(text.contains(lang.endWord));
            EXPECT_FALSE(text.contains(lang.activated));
            // Each token may occur only in the texts of its own kind: ">>>" in menus, the continue
            // word in continue lines, "] >> ........" in the two password entries, and "] >>:"
            // only in the password question.
            EXPECT_EQ(text.contains(">>>"), menus.contains(text));
            EXPECT_EQ(text.contains(lang.continueWord), continueLines.contains(text));
            EXPECT_EQ(text.contains("] >> ........"), eightChars.contains(text));
            EXPECT_EQ(text.contains("] >>:"), text == t.passwordQuestion);
        }
        // The activated word appears only in an activated event line, since the event lines in
        // others are both not activated.
        EXPECT_TRUE(
            eventLine(t, {1, 2, QTime(3, 4, 5), "0001", 'A', true}).contains(lang.activated));
    }
}

}  // namespace
}  // namespace kvr::sim
