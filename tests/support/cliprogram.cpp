/*
 * Runs kvr220-cli as a child QProcess, either to its end through run() or in the background
 * through the constructor. A background program's standard output builds up in out_: waitForOutput
 * adds to it, output() shows it, and stop() or terminate() adds what is left and returns it all.
 * The destructor kills a program still running and waits up to five seconds for it.
 */
#include "support/cliprogram.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

namespace kvr::test {

QString CliProgram::path() {
    // /proc/self/exe resolves to the running test binary, so the program is found from the
    // binary's folder, whatever the working directory is.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self).dir().filePath(QStringLiteral("../app/kvr220-cli"));
}

void CliProgram::start(const QStringList& args, const QStringList& env, const QString& errorFile) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The unit's password comes only from what the test gives.
    environment.remove(QStringLiteral("KVR220_PASSWORD"));
    // Each entry is split at its first '=' and the rest is the value, even if it holds more '='.
    // An entry without '=' sets the name to an empty value, and an entry overrides a system
    // variable of the same name.
    for (const QString& variable : env)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process_.setProcessEnvironment(environment);
    if (!errorFile.isEmpty()) process_.setStandardErrorFile(errorFile);
    process_.setProgram(path());
    process_.setArguments(args);
    process_.start();
    process_.waitForStarted(5000);
}

CliProgram::Result CliProgram::run(const QStringList& args, const QStringList& env, int waitMs) {
    CliProgram program(args, env);
    Result r;
    // On a timeout the default Result is returned (exitCode -1, no output), and the destructor of
    // `program` then kills the process.
    if (!program.process_.waitForFinished(waitMs)) return r;
    r.out = program.process_.readAllStandardOutput();
    r.err = program.process_.readAllStandardError();
    // A crash leaves exitCode at -1 even though the output was read.
    if (program.process_.exitStatus() == QProcess::NormalExit)
        r.exitCode = program.process_.exitCode();
    return r;
}

CliProgram::CliProgram(const QStringList& args, const QStringList& env, const QString& errorFile) {
    start(args, env, errorFile);
}

CliProgram::~CliProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    process_.waitForFinished(5000);
}

bool CliProgram::waitForOutput(const QByteArray& text, int ms, int times) {
    const QDeadlineTimer deadline(ms);
    for (;;) {
        out_ += process_.readAllStandardOutput();
        // count looks at everything gathered so far, so a text split over two reads is found once
        // both halves have arrived.
        if (out_.count(text) >= times) return true;
        if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
        // At least 1 ms, so a zero or negative remaining time never reaches waitForReadyRead; the
        // loop then checks the deadline again.
        process_.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
}

void CliProgram::send(int signal) {
    // QProcess has no call for an arbitrary signal, so kill(2) is used on its pid.
    if (process_.state() != QProcess::NotRunning) ::kill(pid_t(process_.processId()), signal);
}

CliProgram::Result CliProgram::terminate(int ms) {
    return stop(SIGTERM, ms);
}

CliProgram::Result CliProgram::stop(int signal, int ms) {
    Result r;
    send(signal);
    // A program held still by SIGSTOP only acts on the first signal after SIGCONT; a running
    // program ignores SIGCONT.
    send(SIGCONT);
    const bool ended = process_.waitForFinished(ms);
    out_ += process_.readAllStandardOutput();
    r.out = out_;
    r.err = process_.readAllStandardError();
    // exitCode stays -1 when the wait timed out or the signal ended the program abnormally.
    if (ended && process_.exitStatus() == QProcess::NormalExit) r.exitCode = process_.exitCode();
    return r;
}

}  // namespace kvr::test
