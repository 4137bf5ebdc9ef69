#pragma once
// A serial port that hands over the unit's lines one per read, for the benchmarks of the live
// path.

#include <QByteArray>
#include <QList>

#include "link/byteport.h"

namespace kvr::bench {

class LinePort final : public BytePort {
  public:
    QList<QByteArray> lines;
    Status open(int, const QString&) override { return Status::ok(); }
    void close() override {}
    bool isOpen() const override { return true; }
    Status setSettings(const QString&) override { return Status::ok(); }
    QString settings() const override { return QStringLiteral("9600,N,8,1"); }
    Status write(const QByteArray&) override { return Status::ok(); }
    QByteArray read(int) override { return lines.isEmpty() ? QByteArray() : lines.takeFirst(); }
    bool waitForData(int) override { return !lines.isEmpty(); }
};

}  // namespace kvr::bench
