#pragma once
// The wire trace, for support: every byte between the PC and the unit, each way, with the time
// it passed, so that a support person can read from it what a failed operation said and heard.
// Off unless asked for (the command line's --trace FILE, the settings line TRACE=<path>).
//
// The file grows at its end; each start of a trace writes a header line with the PC's date and
// time. A line holds the bytes of one direction: a new line begins when the direction changes,
// when the port changes, and when the same direction goes on after a pause of more than
// kPauseMs (so that live events an hour apart do not share a line). Each line starts with the
// time of its first byte, in seconds to the microsecond on the monotonic clock since the
// header, the port and the direction ("PC>" sent, "UNIT<" received):
//
//   # KVR220 wire trace started 2026-05-12 14:23:45; times: seconds since then (monotonic)
//        0.002140 COM1 open 9600,N,8,1
//        0.002311 COM1 PC>   \e\t
//        0.019876 COM1 UNIT< \r\n]\r\nINTRODURRE PASSWORD: ........\b\b\b\b\b\b\b\b
//        0.021004 COM1 PC>   *
//        0.030452 COM1 UNIT< #
//
// Bytes 32 to 126 stand for themselves (a backslash is doubled); CR, LF, TAB, backspace and ESC
// are \r \n \t \b \e, any other byte \xHH. The characters of a password are written as "*":
// the console sends them through BytePort::writeSecret, and the clear text never reaches the
// file.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <memory>

#include "base/status.h"
#include "link/byteport.h"

namespace kvr {

class WireTrace {
  public:
    static constexpr int kPauseMs = 1000;

    // Opens `path` for appending (made when missing) and writes the header line. Nothing, with
    // `status` naming the file, when it cannot be opened.
    static std::shared_ptr<WireTrace> open(const QString& path, Status* status);
    // Ends the last line.
    ~WireTrace();
    WireTrace(const WireTrace&) = delete;
    WireTrace& operator=(const WireTrace&) = delete;

    void sent(int comPort, const QByteArray& bytes, bool secret = false);
    void received(int comPort, const QByteArray& bytes);
    // A line of its own: the port opened, closed, or changed its settings.
    void note(int comPort, const QString& text);

    // How bytes are written in the trace.
    static QByteArray escaped(const QByteArray& bytes);

  private:
    explicit WireTrace(const QString& path) : file_(path) {}
    void add(char direction, int comPort, const QByteArray& text);
    QByteArray stamp(int comPort) const;

    QMutex mutex_;
    QFile file_;
    QElapsedTimer clock_;
    char direction_ = 0;
    int port_ = 0;
    qint64 lastMs_ = 0;
};

// A byte port that records in a trace what passes through it, then does what `inner` does.
class TracingPort final : public BytePort {
  public:
    TracingPort(BytePort& inner, std::shared_ptr<WireTrace> trace)
        : inner_(inner), trace_(std::move(trace)) {}

    Status open(int comPort, const QString& settings) override;
    void close() override;
    bool isOpen() const override { return inner_.isOpen(); }
    Status setSettings(const QString& settings) override;
    QString settings() const override { return inner_.settings(); }
    Status write(const QByteArray& bytes) override;
    Status writeSecret(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override { return inner_.waitForData(ms); }

  private:
    BytePort& inner_;
    std::shared_ptr<WireTrace> trace_;
    int comPort_ = 0;
};

}  // namespace kvr
