#include "link/conkvr.h"

#include "link/linesettings.h"
#include "link/portaccess.h"

namespace kvr {

ConKvr::ConKvr(PortMap ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {
    connect(&port_, &QSerialPort::readyRead, this, &ConKvr::onReadyRead);
}

ConKvr::~ConKvr() {
    close();
}

Status ConKvr::open(int comPort, const QString& settings) {
    if (port_.isOpen()) return Status::ok();
    if (Status s = setSettings(settings); !s) return s;
    const QString device = ports_.device(comPort);
    if (device.isEmpty()) return Status(Code::Port, QStringLiteral("no port %1").arg(comPort));
    port_.setPortName(device);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString why = device + QStringLiteral(": ") + port_.errorString();
        // Qt tells a lack of rights and a lock held by another program alike: the device's own
        // access tells them apart.
        if (accessDenied(device)) return Status(Code::PortDenied, why, device);
        return Status(Code::Port, why);
    }
    if (Status s = applySettings(); !s) {
        port_.close();
        return s;
    }
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.clear();
    return Status::ok();
}

void ConKvr::close() {
    if (port_.isOpen()) port_.close();
}

Status ConKvr::setSettings(const QString& settings) {
    if (!LineSettings::parse(settings))
        return Status(Code::Protocol, QStringLiteral("bad settings ") + settings);
    settings_ = settings;
    return port_.isOpen() ? applySettings() : Status::ok();
}

Status ConKvr::applySettings() {
    const LineSettings s = *LineSettings::parse(settings_);
    const bool ok =
        port_.setBaudRate(s.baud) &&
        port_.setParity(s.parity == 'E'   ? QSerialPort::EvenParity
                        : s.parity == 'O' ? QSerialPort::OddParity
                                          : QSerialPort::NoParity) &&
        port_.setDataBits(QSerialPort::DataBits(s.dataBits)) &&
        port_.setStopBits(s.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    return ok ? Status::ok()
              : Status(Code::Port, port_.portName() + QStringLiteral(": ") + port_.errorString());
}

Status ConKvr::write(const QByteArray& bytes) {
    if (!port_.isOpen()) return Status(Code::Port, QStringLiteral("port closed"));
    if (bytes.isEmpty()) return Status::ok();
    if (port_.write(bytes) != bytes.size())
        return Status(Code::Port, port_.portName() + QStringLiteral(": ") + port_.errorString());
    // Send now rather than when the event loop next runs: a conversation blocks its thread.
    // A byte takes about 8 ms at 1200 baud; allow for that plus the driver's own delay.
    const int allowanceMs = 1000 + int(bytes.size()) * 10;
    while (port_.bytesToWrite() > 0) {
        if (!port_.waitForBytesWritten(allowanceMs))
            return Status(Code::Port, port_.portName() + QStringLiteral(": write timed out"));
    }
    return Status::ok();
}

QByteArray ConKvr::read(int max) {
    if (!port_.isOpen()) return {};
    // Without an event loop (a conversation blocks the link's thread) nothing moves what the
    // system has received into the port object: take it now, without waiting.
    pullArrived();
    return max > 0 ? port_.read(max) : port_.readAll();
}

bool ConKvr::waitForData(int ms) {
    if (!port_.isOpen()) return false;
    if (port_.bytesAvailable() > 0) return true;
    // readyRead is emitted from inside the wait: keep the live-line notification quiet here,
    // the caller reads what arrived itself.
    const QSignalBlocker quiet(this);
    const bool ready = port_.waitForReadyRead(ms > 0 ? ms : 0) || port_.bytesAvailable() > 0;
    if (!ready) port_.clearError();  // a wait that ran out is no fault of the port
    return ready;
}

void ConKvr::pullArrived() {
    const QSignalBlocker quiet(this);
    if (!port_.waitForReadyRead(0)) port_.clearError();
}

void ConKvr::setRThreshold(int n) {
    rThreshold_ = n;
    if (n > 0 && port_.bytesAvailable() > 0) onReadyRead();
}

void ConKvr::onReadyRead() {
    if (rThreshold_ <= 0) return;
    emit OnComm();
}

}  // namespace kvr
