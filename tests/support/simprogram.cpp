/*
 * Starts the kvr220-sim program with --stdin-commands, takes its first output line as the
 * pseudo-terminal path, feeds it commands through stdin and asks it to quit on destruction.
 */
#include "support/simprogram.h"

#include <QDir>
#include <QFileInfo>

namespace kvr::test {

QString SimProgram::path() {
    // The path is resolved from the running test binary, so it does not depend on the working
    // directory.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(self).dir().filePath(QStringLiteral("../app/kvr220-sim"));
}

SimProgram::SimProgram(const QStringList& options) {
    process_.setProgram(path());
    process_.setArguments(QStringList{QStringLiteral("--stdin-commands")} + options);
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    // The loop waits for a whole line and gives up after 5 s without new output.
    while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
    }
    const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    // Only a line starting with /dev/ counts as the terminal, so any other first line leaves ok()
    // false.
    if (line.startsWith(QStringLiteral("/dev/"))) slavePath_ = line;
}

SimProgram::~SimProgram() {
    if (process_.state() == QProcess::NotRunning) return;
    // A polite quit, with stdin closed too; the program is killed if it has not exited within 2 s.
    process_.write("quit\n");
    process_.closeWriteChannel();
    if (!process_.waitForFinished(2000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

void SimProgram::command(const QByteArray& line) {
    process_.write(line + '\n');
    // All of it before returning: a long list of commands leaves in several writes, and nothing
    // else writes the rest while the caller waits on another program.
    while (process_.bytesToWrite() > 0 && process_.waitForBytesWritten(1000)) {
    }
}

QByteArray SimProgram::status() {
    // Earlier output is discarded, so the next line read is the answer to this status command.
    process_.readAll();
    command("status");
    while (!process_.canReadLine() && process_.waitForReadyRead(2000)) {
    }
    return process_.readLine().trimmed();
}

}  // namespace kvr::test
