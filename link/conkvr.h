#pragma once
// The serial port component: the program's link to the unit over a real serial port.
//
// It offers the BytePort interface that the console dialogue runs on, and the two parts of the
// old serial control the rest of the program still uses: RThreshold and the OnComm
// notification, which tells the live-event path that bytes have arrived. Around every
// conversation the link sets RThreshold 0 (no notification: the conversation reads the bytes
// itself) and 1 after it, on every exit path (link/unitlink.h). Reads never block, writes go out
// in order, each received byte is read exactly once, and a read returns everything received so
// far, on a thread with or without an event loop.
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
    explicit ConKvr(PortMap ports, QObject* parent = nullptr);
    ~ConKvr() override;

    // 1: OnComm is emitted when bytes arrive (and at once when some are waiting); 0: never.
    void setRThreshold(int n);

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
    // Data has arrived while RThreshold is 1.
    void OnComm();

  private:
    Status applySettings();
    void onReadyRead();
    // Moves everything the system has received into the port object, without waiting.
    void pullArrived();

    PortMap ports_;
    QSerialPort port_;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int rThreshold_ = 0;
};

}  // namespace kvr
