#pragma once
// The kvr220-sim program, started for one test on its own pseudo-terminal and ended with it.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kvr::test {

class SimProgram {
  public:
    // Starts the program with these options; ok() tells whether its terminal came up.
    explicit SimProgram(const QStringList& options);
    ~SimProgram();

    bool ok() const { return !slavePath_.isEmpty(); }
    // The terminal's device, for "\Porte.stp".
    const QString& slavePath() const { return slavePath_; }
    // Sends one command line ("event 0007 B 1", "reset", "silent on"...).
    void command(const QByteArray& line);
    // Sends "status" and returns the line it prints.
    QByteArray status();

    // The program beside the test binaries: <build>/bin/../app/kvr220-sim.
    static QString path();

  private:
    QProcess process_;
    QString slavePath_;
};

}  // namespace kvr::test
