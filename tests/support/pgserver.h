#pragma once
// A PostgreSQL server of a test's own: made with initdb in a temporary folder and started with
// pg_ctl on a free loopback port, stopped and removed with the fixture. The server asks for a
// password over TCP (SCRAM), as a real store does; the superuser reaches it through its socket
// in the same folder, without one. initdb refuses to run as the superuser of the machine: when
// the tests run as root, the server's programs run as the user "nobody", who owns the server's
// folder. The server's binaries are Debian's (postgresql-NN, installed by scripts/setup.sh), or
// those of the folder in KVR_PG_BIN.
//
// The same pattern serves any server a test needs: a folder of its own, a free port, the
// programs run as an ordinary user, stopped in the destructor.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kvr::test {

class PgServer {
  public:
    // The role the program connects as, with its password, and its database.
    static constexpr char kUser[] = "kvr220";
    static constexpr char kPassword[] = "store-test-password";
    static constexpr char kDatabase[] = "kvr220";

    // A test's server need not keep its writes through a crash (fsync and the rest off); a
    // benchmark's keeps PostgreSQL's own settings (`durable`).
    explicit PgServer(bool durable = false);
    // Stops the server at once and removes its folder.
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Whether the server is up; why not, in error().
    bool ok() const { return running_; }
    const QString& error() const { return error_; }
    int port() const { return port_; }
    // "127.0.0.1:<port>/kvr220", as the program names the server.
    QString serverName() const;

    // The address of the store for the program: no password in it.
    QString address() const;
    // The environment that gives the program the password (PGPASSWORD=...).
    QStringList environment() const;

    // Stops the server (fast: connections are ended) and starts it again on the same port.
    bool stop();
    bool start();

    // Runs SQL (or a psql command such as \copy) as the superuser in the store's database; what
    // it prints, one row a line, fields separated by "|". Null, with error() set, when it fails.
    QByteArray sql(const QString& statements);

    // The folder of the server's programs (initdb, pg_ctl, psql); empty when none is installed.
    static QString binaries();

  private:
    bool run(const QString& program, const QStringList& args, bool asServerUser,
             QByteArray* out = nullptr);
    QByteArray psql(const QString& database, const QString& statements);

    QTemporaryDir dir_;
    QString data_;    // the cluster
    QString socket_;  // the socket's folder and the server's log
    int port_ = 0;
    bool durable_ = false;
    bool running_ = false;
    QString error_;
};

}  // namespace kvr::test
