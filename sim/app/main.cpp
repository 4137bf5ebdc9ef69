// kvr220-sim: a simulated KVR220 on a pseudo-terminal, for the demo and the end-to-end tests
// through the real serial port.
//
// It opens a pseudo-terminal, prints the path of its slave side (the "serial port" the PC
// program opens) on the first line of standard output, and serves the unit's console there in
// real time. The speed the PC sets on the port is read before each chunk of input: when it
// differs from the unit's speed, the unit answers garbage, as a real unit would.
//
//   kvr220-sim [--config FILE] [--link PATH] [--stdin-commands] [--KEY VALUE]...
//
// Settings, in a file given with --config (one "key=value" a line; empty lines and lines
// starting with "#" are skipped) or as options "--key value" / "--key=value"; applied in the
// order given, so a later one wins (user, event and garbage add up):
//   language=1                  console language: 1 or it, 2 or fr, 3 or en
//   password=12345678           unit password, 8 characters
//   speed=9600                  line speed: 1200, 2400, 4800, 9600
//   clock=12/05/26 14:23:45     unit clock at start (dd/mm/yy or dd/mm/yyyy); default: now
//   user=0001,SNSN,A,ROSSI MARIO   number, rights on channels A-D (S/Y/O/X/1 = right,
//                               N/0/- = none), state (A/E/V/1 enabled, D/I/B/0 disabled),
//                               optional name stored in the unit
//   event=12/05 14:23:45,0007,B,1  stored event: dd/mm hh:mm:ss, user, channel A-D or "-"
//                               for a disabled user, activated 1 or 0
//   live-every=30               a random live event every 30 seconds (0: none)
//   seed=1                      seeds the random live events and the garbage
//   session-timeout=0           seconds without a key after which a session drops to "]"
//   auto-reset=0                seconds after a new baud rate is chosen at which the unit
//                               resets by itself, as if its RESET key were pressed (0: never)
//   prompt=TEXT                 replaces the whole answer to TAB, for odd prompts; escapes
//                               \r \n \t \b \e (ESC) \xHH and \\ (a backslash)
//   silent-from=STEP            the unit says nothing at all from this step on: wake,
//                               password, login, menu, list, date-entry; or bytes:N (silent
//                               after answering N received bytes)
//   no-hash-echo=WHICH          drops "#" echoes of password characters: all, K (the K-th
//                               character), KxN (N times); add ",kept" when the unit keeps
//                               the unechoed character
//   no-echo-char=WHICH          the same for date and time characters
//   garbage=MS:N                N garbage bytes MS milliseconds after start
//   slow-ms=200                 every answer comes this many milliseconds late
//   pieces=1-8:0-30             every output in pieces of 1 to 8 bytes, each 0 to 30 ms after
//                               the one before (seeded); one number is a range of one;
//                               none: each answer whole
// Options of the program itself:
//   --config FILE               applies the settings of FILE
//   --link PATH                 makes PATH a symbolic link to the slave (an old link there
//                               is replaced), removed at exit
//   --stdin-commands            end of standard input ends the program (without it the
//                               program keeps serving when standard input closes)
//
// Commands on standard input, one a line:
//   event 0007 B 1              a live event now: user, channel A-D or "-", activated 1/0
//   reset                       the RESET key (a new baud rate takes effect)
//   silent on|off               the unit falls silent (it still hears and obeys every key)
//                               or speaks again
//   garbage N                   N garbage bytes now
//   status                      prints password, speed, pending speed, clock, menu level
//   quit                        ends the program (so do SIGTERM and SIGINT)

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "link/clock.h"
#include "sim/simsettings.h"
#include "sim/simunit.h"

namespace {

using kvr::sim::SimConfig;
using kvr::sim::SimUnit;

int selfPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(selfPipe[1], &c, 1);
}

struct Options {
    SimConfig config;
    QString link;
    bool stdinCommands = false;
};

std::optional<Options> parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == u"--help" || arg == u"-h") {
            std::printf(
                "usage: kvr220-sim [--config FILE] [--link PATH] [--stdin-commands] "
                "[--KEY VALUE]...\nsee kvr220-sim(1) and sim/README.md\n");
            std::exit(0);
        }
        if (!arg.startsWith(u"--")) {
            std::fprintf(stderr, "kvr220-sim: unexpected argument %s\n", argv[i]);
            return std::nullopt;
        }
        QString key = arg.mid(2);
        QString value;
        if (key == u"stdin-commands") {
            options.stdinCommands = true;
            continue;
        }
        if (const qsizetype eq = key.indexOf(u'='); eq >= 0) {
            value = key.mid(eq + 1);
            key = key.left(eq);
        } else if (i + 1 < argc) {
            value = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr, "kvr220-sim: %s needs a value\n", argv[i]);
            return std::nullopt;
        }
        kvr::Status status;
        if (key == u"link") {
            options.link = value;
        } else if (key == u"config") {
            status = kvr::sim::loadSettingsFile(options.config, value);
        } else {
            status = kvr::sim::applySetting(options.config, key, value);
        }
        if (!status) {
            std::fprintf(stderr, "kvr220-sim: %s\n", qPrintable(status.detail()));
            return std::nullopt;
        }
    }
    if (!options.config.clock.isValid()) {
        const QDateTime now = QDateTime::currentDateTime();
        options.config.clock = QDateTime(now.date(), now.time(), Qt::UTC);
    }
    return options;
}

speed_t speedConstant(int baud) {
    switch (baud) {
        case 1200:
            return B1200;
        case 2400:
            return B2400;
        case 4800:
            return B4800;
        default:
            return B9600;
    }
}

// The speed the PC set on its side of the pty; 0 when it is not one of the usual rates.
int hostBaud(int slave) {
    termios t{};
    if (::tcgetattr(slave, &t) != 0) return 0;
    switch (::cfgetospeed(&t)) {
        case B1200:
            return 1200;
        case B2400:
            return 2400;
        case B4800:
            return 4800;
        case B9600:
            return 9600;
        case B19200:
            return 19200;
        case B38400:
            return 38400;
        case B57600:
            return 57600;
        case B115200:
            return 115200;
        default:
            return 0;
    }
}

class Pty {
  public:
    bool open(int baud) {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
        const char* name = ::ptsname(master_);
        if (!name) return false;
        slaveName_ = name;
        // Our own slave descriptor keeps the pty alive while the PC closes and reopens it.
        slave_ = ::open(name, O_RDWR | O_NOCTTY);
        if (slave_ < 0) return false;
        termios t{};
        ::tcgetattr(slave_, &t);
        ::cfmakeraw(&t);
        ::cfsetispeed(&t, speedConstant(baud));
        ::cfsetospeed(&t, speedConstant(baud));
        ::tcsetattr(slave_, TCSANOW, &t);
        ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        // Opens and closes of the slave by others tell whether the PC has the port open.
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ >= 0 && ::inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
        return true;
    }
    ~Pty() {
        if (watch_ >= 0) ::close(watch_);
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    // Counts the PC's opens and closes of the port. When it has closed it, what it left
    // unread is thrown away, and so is what was still to be sent: on a real line, bytes sent
    // to a closed port are lost.
    void noteOpensAndCloses() {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while (watch_ >= 0 && (n = ::read(watch_, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->mask & IN_OPEN) ++openers_;
                if (event->mask & IN_CLOSE) openers_ = std::max(openers_ - 1, 0);
                p += sizeof(inotify_event) + event->len;
            }
        }
        if (!listening()) {
            backlog_.clear();
            ::tcflush(slave_, TCIFLUSH);
            // A PC that died with the port in exclusive mode must still be able to open it.
            ::ioctl(slave_, TIOCNXCL);
        }
    }
    // Whether the PC has the port open; always true when the system cannot tell.
    bool listening() const { return watch_ < 0 || openers_ > 0; }

    // Sends the unit's output to the PC side; nothing reaches a closed port. A serial line
    // loses nothing because its reader is slow: what the pty cannot take now (a short write,
    // EAGAIN) is kept, in order, and sent as room comes (flush, when poll says POLLOUT).
    void deliver(const QByteArray& bytes) {
        if (!listening()) return;
        backlog_ += bytes;
        flush();
    }
    void flush() {
        qsizetype done = 0;
        while (done < backlog_.size()) {
            const ssize_t n = ::write(master_, backlog_.constData() + done, backlog_.size() - done);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // Full (EAGAIN): the rest waits for room. Any other failure is a pty that is gone,
            // which the reader will not see again either.
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) done = backlog_.size();
            break;
        }
        backlog_.remove(0, done);
        stalled_ = done == 0 && !backlog_.isEmpty();
    }
    // Output is waiting for room in the pty.
    bool waiting() const { return !backlog_.isEmpty(); }
    // Whether to wait for POLLOUT: not after a flush that moved nothing (a pty may say it has
    // room and still refuse a write; the loop's short timeout then tries again).
    bool awaitRoom() const { return waiting() && !stalled_; }

    int master() const { return master_; }
    int slave() const { return slave_; }
    int watch() const { return watch_; }
    const QByteArray& slaveName() const { return slaveName_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    int watch_ = -1;
    int openers_ = 0;
    QByteArray slaveName_;
    QByteArray backlog_;
    bool stalled_ = false;
};

bool makeLink(const QString& path, const QByteArray& target) {
    const QByteArray p = path.toLocal8Bit();
    struct stat st {};
    if (::lstat(p.constData(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "kvr220-sim: %s exists and is not a link\n", p.constData());
            return false;
        }
        ::unlink(p.constData());
    }
    if (::symlink(target.constData(), p.constData()) != 0) {
        std::perror("kvr220-sim: symlink");
        return false;
    }
    return true;
}

void removeLink(const QString& path, const QByteArray& target) {
    const QByteArray p = path.toLocal8Bit();
    char buffer[4096];
    const ssize_t n = ::readlink(p.constData(), buffer, sizeof buffer);
    if (n > 0 && QByteArray(buffer, n) == target) ::unlink(p.constData());
}

void printStatus(const SimUnit& unit, qint64 nowMs) {
    const auto pending = unit.pendingSpeed();
    std::printf("password=%s speed=%d pending=%s clock=%s level=%s silent=%s events=%d\n",
                unit.password().constData(), unit.speed(),
                pending ? QByteArray::number(*pending).constData() : "none",
                qPrintable(unit.unitClock(nowMs).toString(QStringLiteral("dd/MM/yy HH:mm:ss"))),
                qPrintable(kvr::sim::levelName(unit.level())), unit.isSilent() ? "on" : "off",
                int(unit.storedEvents().size()));
    std::fflush(stdout);
}

// Runs one command line; false when it asks to quit.
bool runCommand(const QString& line, SimUnit& unit, qint64 nowMs) {
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty()) return true;
    const QString& command = words.first();
    bool ok = true;
    if (command == u"quit") return false;
    if (command == u"event") {
        const auto event = kvr::sim::parseLiveEvent(words.mid(1));
        if (event) unit.scheduleLiveEvent(*event, nowMs);
        ok = event.has_value();
    } else if (command == u"reset") {
        unit.reset(nowMs);
    } else if (command == u"silent" && words.size() == 2 &&
               (words[1] == u"on" || words[1] == u"off")) {
        unit.setSilent(words[1] == u"on");
    } else if (command == u"garbage" && words.size() == 2) {
        const int n = words[1].toInt(&ok);
        ok = ok && n > 0;
        if (ok) unit.injectGarbage(n, nowMs);
    } else if (command == u"status") {
        printStatus(unit, nowMs);
    } else {
        ok = false;
    }
    if (!ok) std::fprintf(stderr, "kvr220-sim: cannot do \"%s\"\n", qPrintable(line));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseArguments(argc, argv);
    if (!options) return 2;

    Pty pty;
    if (!pty.open(options->config.speed)) {
        std::perror("kvr220-sim: pseudo-terminal");
        return 1;
    }
    if (!options->link.isEmpty() && !makeLink(options->link, pty.slaveName())) return 1;
    std::printf("%s\n", pty.slaveName().constData());
    std::fflush(stdout);

    if (::pipe2(selfPipe, O_NONBLOCK | O_CLOEXEC) != 0) return 1;
    struct sigaction action {};
    action.sa_handler = onSignal;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    kvr::SteadyClock clock;
    SimUnit unit(options->config);
    bool stdinOpen = true;
    bool running = true;
    QByteArray commands;

    while (running) {
        unit.setHostBaud(hostBaud(pty.slave()));
        pty.deliver(unit.takeOutput(clock.nowMs()));

        // Wake for the next due output, and at least every 100 ms to notice a new host speed;
        // with output waiting for room, when there is room (and every 20 ms in any case, in
        // case the pty does not say so).
        int timeout = pty.waiting() ? 20 : 100;
        if (const auto next = unit.nextOutputAt()) {
            timeout = int(std::clamp<qint64>(*next - clock.nowMs(), 0, timeout));
        }
        const short masterEvents = short(POLLIN | (pty.awaitRoom() ? POLLOUT : 0));
        pollfd fds[4] = {{pty.master(), masterEvents, 0},
                         {selfPipe[0], POLLIN, 0},
                         {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0},
                         {pty.watch(), POLLIN, 0}};
        if (::poll(fds, 4, timeout) < 0 && errno != EINTR) break;
        if (fds[3].revents & POLLIN) pty.noteOpensAndCloses();
        if (pty.waiting()) pty.flush();

        if (fds[1].revents & POLLIN) break;  // SIGTERM or SIGINT
        if (fds[0].revents & POLLIN) {
            char buffer[512];
            const ssize_t n = ::read(pty.master(), buffer, sizeof buffer);
            if (n > 0) unit.receive(QByteArray(buffer, n), clock.nowMs(), hostBaud(pty.slave()));
        }
        if (fds[2].revents & (POLLIN | POLLHUP)) {
            char buffer[512];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                stdinOpen = false;
                if (options->stdinCommands) break;
            } else {
                commands += QByteArray(buffer, n);
                qsizetype end;
                while (running && (end = commands.indexOf('\n')) >= 0) {
                    running =
                        runCommand(QString::fromUtf8(commands.left(end)), unit, clock.nowMs());
                    commands.remove(0, end + 1);
                }
            }
        }
    }

    if (!options->link.isEmpty()) removeLink(options->link, pty.slaveName());
    return 0;
}
