#pragma once
// A BytePort that hands every call on to another one. A test derives from it to change what
// passes in one place (a lost command, a line that dies, a device pulled out).

#include "link/byteport.h"

namespace kvr::test {

class ForwardingPort : public BytePort {
  public:
    explicit ForwardingPort(BytePort& port) : port_(port) {}

    Status open(int comPort, const QString& settings) override {
        return port_.open(comPort, settings);
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    Status setSettings(const QString& settings) override { return port_.setSettings(settings); }
    QString settings() const override { return port_.settings(); }
    Status write(const QByteArray& bytes) override { return port_.write(bytes); }
    QByteArray read(int max = 0) override { return port_.read(max); }
    bool waitForData(int ms) override { return port_.waitForData(ms); }

  protected:
    BytePort& port_;
};

}  // namespace kvr::test
