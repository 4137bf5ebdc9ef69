#pragma once
// The serial port component: the program's link to the unit over a real serial port.
//
// It offers the properties the rest of the program is written against (CommPort, Settings,
// PortOpen, Output, Input, InputLen, RThreshold, SThreshold, CommEvent and the OnComm
// notification) and the BytePort interface that the console dialogue runs on. Calling order
// kept by every user:
//   1. before a conversation: RThreshold 0, InputLen 0, read Input once and discard it;
//   2. during it: write Output, poll Input (BytePort::waitForData waits without spinning);
//   3. after it, on every exit path: RThreshold 1, InputLen 1;
//   4. opening: when closed, set CommPort and Settings, then open.
// Reads never block, writes go out in order, each received byte is read exactly once, and a
// read returns everything received so far, on a thread with or without an event loop.
//
// A ConKvr belongs to the thread that created it (the link thread in the program): all calls
// come from that thread.

#include <QObject>
#include <QSerialPort>

#include "link/byteport.h"
#include "link/portmap.h"

namespace kvr {

class ConKvr : public QObject, public BytePort {
    Q_OBJECT
  public:
    static constexpr int kComEvReceive = 2;

    explicit ConKvr(PortMap ports, QObject* parent = nullptr);
    ~ConKvr() override;

    int CommPort() const { return commPort_; }
    void setCommPort(int port) {
        if (!port_.isOpen()) commPort_ = port;
    }
    QString Settings() const { return settings_; }
    bool PortOpen() const { return port_.isOpen(); }
    Status setPortOpen(bool open);
    // The property has no result: a port that failed says so at the next read or open.
    void Output(const QByteArray& bytes) { (void)write(bytes); }
    QByteArray Input() { return read(inputLen_); }
    int InputLen() const { return inputLen_; }
    void setInputLen(int n) { inputLen_ = n; }
    int RThreshold() const { return rThreshold_; }
    void setRThreshold(int n);
    int SThreshold() const { return sThreshold_; }
    void setSThreshold(int n) { sThreshold_ = n; }
    int CommEvent() const { return commEvent_; }

    // BytePort.
    Status open(int comPort, const QString& settings) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    Status setSettings(const QString& settings) override;
    QString settings() const override { return settings_; }
    Status write(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override;

  signals:
    // Data has arrived while RThreshold is 1; CommEvent() then reads kComEvReceive.
    void OnComm();

  private:
    Status applySettings();
    void onReadyRead();
    // Moves everything the system has received into the port object, without waiting.
    void pullArrived();

    PortMap ports_;
    QSerialPort port_;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int inputLen_ = 0;
    int rThreshold_ = 0;
    int sThreshold_ = 0;
    int commEvent_ = 0;
};

}  // namespace kvr
