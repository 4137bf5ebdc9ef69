#pragma once
// The serial port of the tests: a bank of ports 1 to 8 on a virtual clock, where a port is
// absent (opening it fails), present with nothing attached (silence), or attached to a
// simulated unit. Waiting moves the virtual clock instead of sleeping, so a ten-second
// time-out costs no real time.
//
// Several SimPort objects may share one unit and one clock, as the program's main port and
// its port-scan port do; each one has its own bank, set up with attach() and setPresent().
// As with a real serial port, only one of them can have a unit's line open at a time: opening
// it while another SimPort holds it fails as a busy port (Code::Port).

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

#include "link/byteport.h"
#include "link/clock.h"
#include "sim/simunit.h"

namespace kvr::sim {

class SimPort final : public BytePort {
  public:
    explicit SimPort(VirtualClock& clock);
    ~SimPort() override;
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // Makes port `comPort` present with `unit` on the line (nullptr: nothing on the line).
    void attach(int comPort, SimUnit* unit);
    // Makes port `comPort` present (silent unless a unit is attached) or absent. A port made
    // absent while open is a device pulled out: writes fail, nothing arrives, the unit hears
    // nothing, until the port is closed and opened again (once present again).
    void setPresent(int comPort, bool present);
    // Makes port `comPort` one that exists but that the user may not open (Code::PortDenied,
    // file() "COMn").
    void setDenied(int comPort);

    Status open(int comPort, const QString& settings) override;
    void close() override;
    bool isOpen() const override { return comPort_ != 0; }
    Status setSettings(const QString& settings) override;
    QString settings() const override { return settings_; }
    Status write(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override;

    // What the tests look at.
    struct Sent {
        qint64 atMs;
        int comPort;
        int baud;
        QByteArray bytes;
    };
    const QList<Sent>& sent() const { return sent_; }  // every write, in order
    int opens(int comPort) const;                      // successful opens of that port
    int openPort() const { return comPort_; }          // 0 when closed
    int baud() const { return baud_; }

  private:
    struct Slot {
        bool present = false;
        bool denied = false;
        SimUnit* unit = nullptr;
        int opens = 0;
    };

    SimUnit* unit() const;
    void pull();

    VirtualClock& clock_;
    std::array<Slot, 9> slots_{};  // index 1 to 8
    int comPort_ = 0;
    QString settings_ = QStringLiteral("9600,N,8,1");
    int baud_ = 9600;
    bool gone_ = false;
    QByteArray received_;
    QList<Sent> sent_;
};

}  // namespace kvr::sim
