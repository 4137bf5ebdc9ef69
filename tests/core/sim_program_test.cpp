// The kvr220-sim program: its settings, and the program itself on a real pseudo-terminal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

#include "sim/simsettings.h"

namespace kvr::sim {
namespace {

// Each case starts from a fresh SimConfig, so an accepted value cannot affect the next one;
// applySetting's Status converts to bool.
TEST(SimSettings, GoodAndBadValues) {
    struct Case {
        QString key;
        QString value;
        bool ok;
    };
    // Accepted forms: a language by number or code, a password of exactly eight characters, a
    // four-digit user number with four rights letters, and pieces as bytes:gap ranges or single
    // values; reversed ranges, a range from 0 bytes and a missing gap are refused.
    const QList<Case> cases = {
        {"language", "2", true},
        {"language", "en", true},
        {"language", "4", false},
        {"password", "abcdefgh", true},
        {"password", "abcdefg", false},
        {"speed", "4800", true},
        {"speed", "19200", false},
        {"clock", "05/03/26 09:07:03", true},
        {"clock", "31/02/26 09:07:03", false},
        {"user", "0001,SNSN,A,ROSSI MARIO", true},
        {"user", "0001,SNSN,A", true},
        {"user", "001,SNSN,A", false},
        {"user", "0001,SNS,A", false},
        {"user", "0001,SNSQ,A", false},
        {"event", "12/05 14:23:45,0007,B,1", true},
        {"event", "12/05 14:23:45,0007,-,0", true},
        {"event", "12/05 14:23:45,0007,E,1", false},
        {"event", "12/13 14:23:45,0007,A,1", false},
        {"silent-from", "list", true},
        {"silent-from", "bytes:12", true},
        {"silent-from", "later", false},
        {"no-hash-echo", "3x2,kept", true},
        {"no-hash-echo", "all", true},
        {"no-echo-char", "x2", false},
        {"garbage", "5000:40", true},
        {"garbage", "5000", false},
        {"slow-ms", "-1", false},
        {"pieces", "1-8:0-30", true},
        {"pieces", "3:10", true},
        {"pieces", "none", true},
        {"pieces", "0-4:5", false},
        {"pieces", "8-1:5", false},
        {"pieces", "1-8:30-0", false},
        {"pieces", "1-8", false},
        {"live-every", "1.5", true},
        {"auto-reset", "3", true},
        {"auto-reset", "soon", false},
        {"colour", "red", false},
    };
    for (const Case& c : cases) {
        SimConfig config;
        EXPECT_EQ(bool(applySetting(config, c.key, c.value)), c.ok)
            << c.key.toStdString() << "=" << c.value.toStdString();
    }
}

// The file mixes a comment line, a blank line and key=value lines; values keep their inner spaces,
// and a user's name keeps the commas after its third field.
TEST(SimSettings, FileSettingsReachTheConfiguration) {
    QTemporaryDir dir;
    const QString path = dir.filePath("unit.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "# a French unit at 2400 baud\n"
        "language=fr\nspeed=2400\npassword=ab cd ef\nclock=05/03/26 09:07:03\n\n"
        "user=0001,SNSN,A,ROSSI, MARIO\nuser=0002,NNNN,D\n"
        "event=12/05 14:23:45,0007,-,1\n"
        "no-echo-char=4x3\nprompt=\\r\\nENTER\\x2e\\b\npieces=2-6:15\n");
    file.close();

    SimConfig config;
    ASSERT_TRUE(loadSettingsFile(config, path));
    EXPECT_EQ(config.language, 2);
    EXPECT_EQ(config.speed, 2400);
    EXPECT_EQ(config.password, "ab cd ef");
    EXPECT_EQ(config.clock, QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), Qt::UTC));
    ASSERT_EQ(config.users.size(), 2);
    EXPECT_EQ(config.users[0].name, "ROSSI, MARIO");
    // "SNSN" gives rights true, false, true, false; the second user's "D" leaves it disabled.
    EXPECT_EQ(config.users[0].rights, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_FALSE(config.users[1].enabled);
    ASSERT_EQ(config.events.size(), 1);
    // A '-' channel yields channel 0, and such an event is not activated even though its flag is
    // 1.
    EXPECT_EQ(config.events[0].channel, 0);
    EXPECT_FALSE(config.events[0].activated);  // no channel, nothing activated
    ASSERT_TRUE(config.noEchoChar.has_value());
    // "4x3" sets position 4 and times 3.
    EXPECT_EQ(config.noEchoChar->position, 4);
    EXPECT_EQ(config.noEchoChar->times, 3);
    // The escapes in the prompt value are decoded into bytes.
    EXPECT_EQ(config.prompt, QByteArray("\r\nENTER.\b"));
    ASSERT_TRUE(config.pieces.has_value());
    EXPECT_EQ(config.pieces->minBytes, 2);
    EXPECT_EQ(config.pieces->maxBytes, 6);
    EXPECT_EQ(config.pieces->minGapMs, 15);
    // A single gap value sets both ends of the gap range.
    EXPECT_EQ(config.pieces->maxGapMs, 15);

    // The appended line has no '=' and is the thirteenth of the file, so loading fails with
    // Code::Protocol and the detail carries ":13:".
    file.open(QIODevice::Append);
    file.write("speed 9600\n");
    file.close();
    const Status bad = loadSettingsFile(config, path);
    EXPECT_EQ(bad.code(), Code::Protocol);
    EXPECT_TRUE(bad.detail().contains(":13:")) << bad.detail().toStdString();
}

// The demo unit of scripts/run.sh has nobody at its RESET key: it resets by itself after a
// speed change.
TEST(SimSettings, TheDemoUnitResetsItselfAfterASpeedChange) {
    SimConfig config;
    ASSERT_TRUE(loadSettingsFile(config, QStringLiteral(KVR_SOURCE_DIR "/sim/demo.conf")));
    EXPECT_GT(config.autoResetMs, 0);
    EXPECT_LE(config.autoResetMs, 10000);
}

// The kvr220-sim program beside this test binary: <build>/bin/.. /app/kvr220-sim.
QString simProgram() {
    // On Linux /proc/self/exe links to the running test binary; the program is looked for in
    // ../app from its directory, and the path is not checked here.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self).dir().filePath(QStringLiteral("../app/kvr220-sim"));
}

// Reads from `fd` until `done` holds for what arrived or `ms` pass.
template <typename Done>
QByteArray readUntil(int fd, int ms, Done done) {
    // done is tested before any read, so a condition already met returns at once; each poll waits
    // only for the time left.
    QByteArray got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done(got)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout or error, end of file or a read error ends the loop early; callers get
        // whatever arrived and must check it.
        if (::poll(&p, 1, int(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        got += QByteArray(buffer, n);
    }
    return got;
}

void setSpeed(int fd, speed_t speed) {
    // Raw mode turns off echo and line handling so bytes pass unchanged; both directions get the
    // same speed, and failures of these calls are not checked.
    termios t{};
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    ::tcsetattr(fd, TCSANOW, &t);
}

// Ends the program if a failed check leaves it running.
struct ChildGuard {
    // -1 disarms the guard; a test that reaps the child itself sets it back to -1, so the
    // destructor never signals a finished process.
    pid_t pid = -1;
    ~ChildGuard() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(SimProgram, ServesThePromptOnAPseudoTerminalAtItsSpeedOnly) {
    const QByteArray program = simProgram().toLocal8Bit();
    ASSERT_TRUE(QFileInfo::exists(simProgram())) << "build kvr220-sim first: " << program.data();

    // toSim carries commands to the program's standard input, fromSim brings its standard output
    // back.
    int toSim[2];
    int fromSim[2];
    ASSERT_EQ(::pipe(toSim), 0);
    ASSERT_EQ(::pipe(fromSim), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child moves the pipe ends onto stdin and stdout before exec; _exit(127) runs only if
    // execl returns, that is, fails.
    if (pid == 0) {
        ::dup2(toSim[0], STDIN_FILENO);
        ::dup2(fromSim[1], STDOUT_FILENO);
        ::close(toSim[1]);
        ::close(fromSim[0]);
        ::execl(program.constData(), program.constData(), "--stdin-commands", "--speed", "9600",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Armed right after the fork, so any later failed ASSERT that returns from the test still
    // kills and reaps the program.
    ChildGuard guard{pid};
    ::close(toSim[0]);
    ::close(fromSim[1]);

    // The program's first output line is the path of its pseudo-terminal's slave side.
    const QByteArray firstLine =
        readUntil(fromSim[0], 3000, [](const QByteArray& got) { return got.contains('\n'); });
    const QByteArray slavePath = firstLine.left(firstLine.indexOf('\n'));
    ASSERT_TRUE(slavePath.startsWith("/dev/")) << firstLine.toStdString();

    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
    const int fd = ::open(slavePath.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    // At 2400 baud the 9600-baud unit is heard as garbage, with no "." of a prompt in it.
    setSpeed(fd, B2400);
    // A tab asks for the prompt; at the wrong speed an answer still comes, but without a '.'.
    ASSERT_EQ(::write(fd, "\t", 1), 1);
    const QByteArray garbage =
        readUntil(fd, 500, [](const QByteArray& got) { return !got.isEmpty(); });
    EXPECT_FALSE(garbage.isEmpty());
    EXPECT_FALSE(garbage.contains('.'));

    // At the unit's own 9600 the prompt comes whole: read until its eight backspaces.
    setSpeed(fd, B9600);
    ASSERT_EQ(::write(fd, "\t", 1), 1);
    const QByteArray prompt = readUntil(
        fd, 1000, [](const QByteArray& got) { return got.contains(QByteArray(8, '\b')); });
    EXPECT_TRUE(prompt.contains("INTRODURRE"));
    EXPECT_TRUE(prompt.endsWith("........" + QByteArray(8, '\b')));
    ::close(fd);

    // "status\nquit\n" is 12 bytes; status reports the prompt level because the tab left a prompt
    // open, and quit ends the program with status 0.
    ASSERT_EQ(::write(toSim[1], "status\nquit\n", 12), 12);
    const QByteArray status =
        readUntil(fromSim[0], 1000, [](const QByteArray& got) { return got.contains('\n'); });
    EXPECT_TRUE(status.contains("level=prompt")) << status.toStdString();
    int exitStatus = 0;
    ASSERT_EQ(::waitpid(pid, &exitStatus, 0), pid);
    // Reaped here, so the guard must not kill it again.
    guard.pid = -1;
    EXPECT_TRUE(WIFEXITED(exitStatus));
    EXPECT_EQ(WEXITSTATUS(exitStatus), 0);
    ::close(toSim[1]);
    ::close(fromSim[0]);
}

// Starts the program with `arguments` (after --stdin-commands); its standard input and output
// are pipes. The slave path is read from its first line.
struct RunningSim {
    // If a pipe cannot be made, the members stay at -1 and slavePath stays empty, which the
    // caller's "/dev/" check catches.
    explicit RunningSim(const QList<QByteArray>& arguments) {
        const QByteArray program = simProgram().toLocal8Bit();
        int toSim[2];
        int fromSim[2];
        if (::pipe(toSim) != 0 || ::pipe(fromSim) != 0) return;
        QList<QByteArray> all = {program, "--stdin-commands"};
        all += arguments;
        std::vector<char*> argv;
        // argv points into the buffers of all, which stays in scope until execv.
        for (QByteArray& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The guard takes the pid at once; members are destroyed after the destructor body, so the
        // pipes are closed before the program is killed.
        guard.pid = ::fork();
        if (guard.pid == 0) {
            ::dup2(toSim[0], STDIN_FILENO);
            ::dup2(fromSim[1], STDOUT_FILENO);
            ::close(toSim[1]);
            ::close(fromSim[0]);
            ::execv(program.constData(), argv.data());
            ::_exit(127);
        }
        ::close(toSim[0]);
        ::close(fromSim[1]);
        // Both descriptors belong to this object and are closed by its destructor.
        commands = toSim[1];
        output = fromSim[0];
        const QByteArray firstLine =
            readUntil(output, 3000, [](const QByteArray& got) { return got.contains('\n'); });
        slavePath = firstLine.left(firstLine.indexOf('\n'));
    }
    ~RunningSim() {
        if (commands >= 0) ::close(commands);
        if (output >= 0) ::close(output);
    }
    // Sends one command line and returns the line it prints.
    QByteArray ask(const QByteArray& line) {
        // A short write gives an empty answer; otherwise the reply is read for up to 2000 ms,
        // until its newline.
        if (::write(commands, line.constData(), size_t(line.size())) != line.size()) return {};
        return readUntil(output, 2000, [](const QByteArray& got) { return got.contains('\n'); });
    }

    ChildGuard guard;
    int commands = -1;
    int output = -1;
    QByteArray slavePath;
};

// Writes `keys` to the unit and reads until `token` comes back.
bool typeAndAwait(int fd, const QByteArray& keys, const QByteArray& token) {
    // True only when token arrives within 2000 ms; a short write fails at once.
    if (::write(fd, keys.constData(), size_t(keys.size())) != keys.size()) return false;
    return readUntil(fd, 2000, [&](const QByteArray& got) { return got.contains(token); })
        .contains(token);
}

// A PC that reads the pseudo-terminal slowly - it looks away while the unit prints a long list,
// then takes small bites - still gets every byte, in order, and the unit still answers after.
TEST(SimProgram, AReaderSlowerThanThePseudoTerminalGetsEveryByte) {
    ASSERT_TRUE(QFileInfo::exists(simProgram())) << "build kvr220-sim first";
    constexpr int kEvents = 400;  // about 24 KB of list, more than a pseudo-terminal holds
    QTemporaryDir dir;
    QFile config(dir.filePath("unit.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // User numbers run from 0001 to 0400, four digits wide, all with the same time and channel B.
    for (int i = 0; i < kEvents; ++i)
        config.write("event=12/05 14:23:45," + QByteArray::number(i + 1).rightJustified(4, '0') +
                     ",B,1\n");
    config.close();
    // No language is set, so the unit uses its default words, which the checks below search for.
    RunningSim sim({"--speed", "9600", "--config", config.fileName().toLocal8Bit()});
    ASSERT_TRUE(sim.slavePath.startsWith("/dev/"));

    const int fd = ::open(sim.slavePath.constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    setSpeed(fd, B9600);
    // The login walk: a tab for the prompt, eight '#' echoes for the password, CR for the main
    // menu, "4" for the listings menu; "2" then asks for the event list and is written without
    // waiting.
    ASSERT_TRUE(typeAndAwait(fd, "\t", QByteArray(8, '\b')));
    ASSERT_TRUE(typeAndAwait(fd, "12345678", "########"));
    ASSERT_TRUE(typeAndAwait(fd, "\r", ">>>"));
    ASSERT_TRUE(typeAndAwait(fd, "4", ">>>"));
    ASSERT_EQ(::write(fd, "2", 1), 1);

    // Looking away while the whole list falls due...
    ::usleep(600 * 1000);
    // ...then reading it in bites of 64 bytes, a millisecond apart.
    QByteArray list;
    // Ten seconds in all; a quiet 500 ms poll does not end the loop, only end of file or a read
    // error does.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!list.endsWith(">>>") && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 500) <= 0) continue;
        char bite[64];
        const ssize_t n = ::read(fd, bite, sizeof bite);
        if (n <= 0) break;
        list += QByteArray(bite, n);
        ::usleep(1000);
    }
    // Every event line, numbered 1 to kEvents in order, and the menu after the list.
    QList<int> numbers;
    // Each event line starts with its list number before ')', so "   7)   ..." gives 7.
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray t = line.trimmed();
        if (t.contains("Attivato")) numbers.append(t.left(t.indexOf(')')).toInt());
    }
    // On failure the tail of the capture shows where the list stopped.
    ASSERT_EQ(numbers.size(), kEvents) << list.right(200).toStdString();
    for (int i = 0; i < kEvents; ++i) ASSERT_EQ(numbers[i], i + 1);
    // After the list the unit reprints the listings menu, whose last item and ">>>" end the
    // capture.
    EXPECT_TRUE(list.endsWith("2 - LISTA EVENTI\r\n>>>")) << list.right(80).toStdString();

    // The unit still answers: three ESCs lead back to "]".
    ASSERT_TRUE(typeAndAwait(fd, "\x1b", ">>>"));
    ASSERT_TRUE(typeAndAwait(fd, "\x1b", ">>>"));
    ASSERT_TRUE(typeAndAwait(fd, "\x1b", "]"));
    // The program's status command confirms the unit is back at the top level.
    EXPECT_TRUE(sim.ask("status\n").contains("level=top"));
    ::close(fd);
}

}  // namespace
}  // namespace kvr::sim
