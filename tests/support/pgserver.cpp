/*
 * Drives PostgreSQL's own programs through run(), which records why a step failed in error_. The
 * constructor finds the binaries and prepares a folder the server user can own. It then runs
 * initdb, starts the server on a free port (retrying a few times) and creates the role and
 * database through psql as the superuser over the socket. start() and stop() wrap pg_ctl; sql()
 * goes through psql.
 */
#include "support/pgserver.h"

#include <grp.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "support/loopback.h"

namespace kvr::test {

namespace {

// The user whose rights the server's programs run with when the tests run as root.
constexpr uid_t kNobody = 65534;

}  // namespace

// KVR_PG_BIN takes precedence. Otherwise version folders are sorted numerically, newest first
// ("15", "17", "16" become 17, 16, 15), and the first one holding initdb wins.
QString PgServer::binaries() {
    const QString given = qEnvironmentVariable("KVR_PG_BIN");
    if (!given.isEmpty()) return given;
    // Debian installs each major version in a folder of its own: the newest is taken.
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : found) {
        const QString bin = versions.filePath(v + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))) return bin;
    }
    return {};
}

bool PgServer::run(const QString& program, const QStringList& args, bool asServerUser,
                   QByteArray* out) {
    QProcess p;
    p.setProgram(binaries() + u'/' + program);
    p.setArguments(args);
    p.setWorkingDirectory(dir_.path());
    // As root, the child drops its supplementary groups, then the group, then the user. setgid
    // must come before setuid, because once the uid is nobody the gid can no longer be changed.
    // Any failure exits with 126, so run() reports a failure instead of running the program as
    // root.
    if (asServerUser && ::geteuid() == 0)
        p.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(126);
        });
    p.start();
    // A timeout after 60 s, a crash or a nonzero exit counts as failure. error_ gets the program
    // name followed by its stderr and stdout.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = program + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(p.readAllStandardError()) +
                 QString::fromLocal8Bit(p.readAllStandardOutput());
        return false;
    }
    // Output is handed back only on success.
    if (out) *out = p.readAllStandardOutput();
    return true;
}

PgServer::PgServer(bool durable) : durable_(durable) {
    // With no binaries, error_ explains why and ok() stays false.
    if (binaries().isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server installed (scripts/setup.sh installs it)");
        return;
    }
    // The temporary folder is passed through by the server's user; its own folder is its.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                           QFileDevice::ExeOther);
    // The temporary folder has mode 0711, so the server user can pass through it but not list it.
    // The subfolder `own` is the one given to that user.
    const QString own = dir_.filePath(QStringLiteral("server"));
    QDir().mkpath(own);
    // The folder is given to nobody only when running as root; otherwise the test's user owns it
    // and the programs run as that user.
    if (::geteuid() == 0 && ::chown(QFile::encodeName(own).constData(), kNobody, kNobody) != 0) {
        error_ = QStringLiteral("cannot give the server's folder to nobody");
        return;
    }
    // The data, the socket and the log all live in the server folder, which the server user can
    // write.
    data_ = own + QStringLiteral("/data");
    socket_ = own;
    const QString passwordFile = dir_.filePath(QStringLiteral("superuser"));
    {
        QFile f(passwordFile);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write("superuser-password\n");
    }
    // The file is made readable by others so that initdb, running as nobody when root runs the
    // tests, can read the superuser password.
    QFile::setPermissions(passwordFile, QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // --no-sync skips disk flushes during initdb. Connections through the local socket are
    // trusted, while TCP connections must authenticate with SCRAM.
    if (!run(QStringLiteral("initdb"),
             {QStringLiteral("--no-sync"), QStringLiteral("-D"), data_, QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("--pwfile=") + passwordFile,
              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")},
             true))
        return;
    // A port taken between the look and the start is tried again with another.
    for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
        // Each attempt takes a new port, since a failed start often means another process grabbed
        // the previous one.
        port_ = freeLoopbackPort();
        start();
    }
    if (!running_) return;
    // The server counts as up only if both statements succeed. psql() returns null on failure, and
    // any non-null result, even an empty one, is success.
    running_ =
        !psql(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                                              .arg(QLatin1String(kUser), QLatin1String(kPassword)))
             .isNull() &&
        !psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 OWNER %2")
                                              .arg(QLatin1String(kDatabase), QLatin1String(kUser)))
             .isNull();
}

PgServer::~PgServer() {
    // An immediate stop, used only when the server is running; the dir_ member then removes the
    // folder.
    if (running_)
        (void)run(QStringLiteral("pg_ctl"),
                  {QStringLiteral("-D"), data_, QStringLiteral("-m"), QStringLiteral("immediate"),
                   QStringLiteral("-w"), QStringLiteral("stop")},
                  true);
}

bool PgServer::start() {
    QString options =
        QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=%2")
            .arg(port_)
            .arg(socket_);
    // Nothing of a test's store must survive it: the server's writes need not reach the disk.
    if (!durable_)
        options +=
            QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
    running_ = run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data_, QStringLiteral("-w"), QStringLiteral("-t"),
                    QStringLiteral("30"), QStringLiteral("-l"), socket_ + QStringLiteral("/log"),
                    QStringLiteral("-o"), options, QStringLiteral("start")},
                   true);
    return running_;
}

bool PgServer::stop() {
    const bool stopped = run(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), data_, QStringLiteral("-m"),
                              QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
                             true);
    // A failed stop leaves running_ as it was.
    if (stopped) running_ = false;
    return stopped;
}

QString PgServer::serverName() const {
    return QStringLiteral("127.0.0.1:%1/%2").arg(port_).arg(QLatin1String(kDatabase));
}

QString PgServer::address() const {
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3")
        .arg(QLatin1String(kUser))
        .arg(port_)
        .arg(QLatin1String(kDatabase));
}

QStringList PgServer::environment() const {
    return {QStringLiteral("PGPASSWORD=") + QLatin1String(kPassword)};
}

QByteArray PgServer::sql(const QString& statements) {
    return psql(QLatin1String(kDatabase), statements);
}

QByteArray PgServer::psql(const QString& database, const QString& statements) {
    QByteArray out;
    // Flags: -X skips psqlrc, -At prints rows unaligned and without headers, and ON_ERROR_STOP
    // makes the first failing statement end psql with a nonzero exit. -h with a folder selects the
    // socket in it, where local connections are trusted. psql runs as the test's own user.
    if (!run(QStringLiteral("psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"),
              QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
              socket_, QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"),
              QStringLiteral("postgres"), QStringLiteral("-d"), database, QStringLiteral("-c"),
              statements},
             false, &out))
        return {};
    // Success with no output becomes an empty but non-null array, so callers can tell "no rows"
    // from failure.
    return out.isNull() ? QByteArray("") : out;
}

}  // namespace kvr::test
