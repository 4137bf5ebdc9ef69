#pragma once
// The kvr220-cli program, run by a test: to its end (a command), or in the background (a
// capture) and stopped with a signal.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace kvr::test {

class CliProgram {
  public:
    struct Result {
        int exitCode = -1;  // -1: it did not end in time, or crashed
        QByteArray out;
        QByteArray err;
    };

    // Runs the program with `args` and the environment variables `env` ("NAME=value"), beside
    // the test's own, and waits for its end.
    static Result run(const QStringList& args, const QStringList& env = {}, int waitMs = 60000);

    // Starts the program in the background; its standard error goes to `errorFile` when given.
    CliProgram(const QStringList& args, const QStringList& env = {}, const QString& errorFile = {});
    // A program still running is killed.
    ~CliProgram();

    qint64 pid() const { return process_.processId(); }
    // Waits until standard output holds `text` `times` times; false when `ms` pass first.
    bool waitForOutput(const QByteArray& text, int ms, int times = 1);
    const QByteArray& output() const { return out_; }
    // Sends a signal (SIGSTOP holds the program still, as a busy machine might).
    void send(int signal);
    // Sends `signal` (and SIGCONT, for a program held still) and waits for the end.
    Result stop(int signal, int ms = 10000);
    // The same with SIGTERM.
    Result terminate(int ms = 10000);

    // The program beside the test binaries: <build>/bin/../app/kvr220-cli.
    static QString path();

  private:
    void start(const QStringList& args, const QStringList& env, const QString& errorFile = {});
    QProcess process_;
    QByteArray out_;
};

}  // namespace kvr::test
