#pragma once
// The byte stream to and from the unit, as the console dialogue needs it. The production port
// is the serial port (ConKvr); tests use the in-process simulated unit on a virtual clock.

#include <QByteArray>
#include <QString>

#include "base/status.h"

namespace kvr {

class BytePort {
  public:
    virtual ~BytePort() = default;

    // Opens port `comPort` (1 to 8) with line settings such as "9600,N,8,1". A missing or
    // busy port fails.
    virtual Status open(int comPort, const QString& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Changes the line settings; on an open port the speed changes without closing it.
    virtual Status setSettings(const QString& settings) = 0;
    virtual QString settings() const = 0;

    // Queues bytes for sending; bytes go out in the order written.
    virtual Status write(const QByteArray& bytes) = 0;
    // Sends bytes that are a secret (the characters of a password) exactly as write() does; a
    // port that keeps a record of the line records them masked.
    virtual Status writeSecret(const QByteArray& bytes) { return write(bytes); }
    // Returns what has arrived (at most `max` bytes when `max` is not 0) and removes it; an
    // empty array when nothing is waiting. Never blocks.
    virtual QByteArray read(int max = 0) = 0;
    // Waits until something can be read or `ms` milliseconds have passed on the port's clock;
    // true when something can be read. A port on a virtual clock moves its clock instead of
    // sleeping.
    virtual bool waitForData(int ms) = 0;
};

}  // namespace kvr
