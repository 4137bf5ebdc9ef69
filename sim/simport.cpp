#include "sim/simport.h"

#include <algorithm>
#include <set>

#include "link/linesettings.h"

namespace kvr::sim {

namespace {

bool validPort(int comPort) {
    return comPort >= 1 && comPort <= 8;
}

// The units whose line some SimPort has open.
std::set<const SimUnit*>& heldLines() {
    static std::set<const SimUnit*> held;
    return held;
}

// The speed of a settings text such as "9600,N,8,1"; 0 when the text is not valid.
int baudOfSettings(const QString& settings) {
    const auto parsed = LineSettings::parse(settings);
    return parsed ? parsed->baud : 0;
}

}  // namespace

SimPort::SimPort(VirtualClock& clock) : clock_(clock) {}

SimPort::~SimPort() {
    close();
}

void SimPort::attach(int comPort, SimUnit* unit) {
    if (!validPort(comPort)) return;
    slots_[comPort].present = true;
    slots_[comPort].unit = unit;
}

void SimPort::setPresent(int comPort, bool present) {
    if (!validPort(comPort)) return;
    slots_[comPort].present = present;
    // A device that goes away under an open port leaves that port dead until it is closed.
    if (!present && comPort == comPort_) gone_ = true;
}

void SimPort::setDenied(int comPort) {
    if (validPort(comPort)) slots_[comPort].denied = true;
}

Status SimPort::open(int comPort, const QString& settings) {
    if (isOpen()) return {Code::Port, QStringLiteral("port already open")};
    if (validPort(comPort) && slots_[comPort].denied) {
        const QString device = QStringLiteral("COM%1").arg(comPort);
        return {Code::PortDenied, device + QStringLiteral(": permission denied"), device};
    }
    if (!validPort(comPort) || !slots_[comPort].present) {
        return {Code::Port, QStringLiteral("COM%1 does not exist").arg(comPort)};
    }
    const int baud = baudOfSettings(settings);
    if (baud == 0) return {Code::Port, QStringLiteral("invalid settings \"%1\"").arg(settings)};
    if (const SimUnit* u = slots_[comPort].unit; u && heldLines().count(u) > 0) {
        return {Code::Port, QStringLiteral("COM%1 is busy").arg(comPort)};
    }
    comPort_ = comPort;
    settings_ = settings;
    baud_ = baud;
    ++slots_[comPort].opens;
    // What the unit printed while nobody had the port open is lost, as on a real line.
    received_.clear();
    if (SimUnit* u = unit()) {
        heldLines().insert(u);
        u->takeOutput(clock_.nowMs());
        u->setHostBaud(baud_);
    }
    return Status::ok();
}

void SimPort::close() {
    if (const SimUnit* u = unit()) heldLines().erase(u);
    comPort_ = 0;
    gone_ = false;
    received_.clear();
}

Status SimPort::setSettings(const QString& settings) {
    const int baud = baudOfSettings(settings);
    if (baud == 0) return {Code::Port, QStringLiteral("invalid settings \"%1\"").arg(settings)};
    // Bytes already received stay in the buffer; only what comes next is read at the new speed.
    pull();
    settings_ = settings;
    baud_ = baud;
    if (SimUnit* u = unit()) u->setHostBaud(baud_);
    return Status::ok();
}

Status SimPort::write(const QByteArray& bytes) {
    if (!isOpen()) return {Code::Port, QStringLiteral("port not open")};
    if (gone_) return {Code::Port, QStringLiteral("COM%1 has gone away").arg(comPort_)};
    sent_.append({clock_.nowMs(), comPort_, baud_, bytes});
    if (SimUnit* u = unit()) u->receive(bytes, clock_.nowMs(), baud_);
    return Status::ok();
}

QByteArray SimPort::read(int max) {
    pull();
    const qsizetype n = max > 0 ? std::min<qsizetype>(max, received_.size()) : received_.size();
    const QByteArray out = received_.left(n);
    received_.remove(0, n);
    return out;
}

bool SimPort::waitForData(int ms) {
    const qint64 deadline = clock_.nowMs() + std::max(ms, 0);
    for (;;) {
        pull();
        if (!received_.isEmpty()) return true;
        const qint64 now = clock_.nowMs();
        if (now >= deadline) return false;
        const SimUnit* u = unit();
        const std::optional<qint64> next = u ? u->nextOutputAt() : std::nullopt;
        // Something due now was taken by pull(); a time at or before now is a scheduled item
        // that printed nothing (a live event during a session), so step past it.
        qint64 target = next ? std::min(*next, deadline) : deadline;
        if (target <= now) target = now + 1;
        clock_.advanceTo(target);
    }
}

int SimPort::opens(int comPort) const {
    return validPort(comPort) ? slots_[comPort].opens : 0;
}

SimUnit* SimPort::unit() const {
    return isOpen() ? slots_[comPort_].unit : nullptr;
}

void SimPort::pull() {
    SimUnit* u = unit();
    if (!u) return;
    const QByteArray out = u->takeOutput(clock_.nowMs());
    if (!gone_) received_ += out;
}

}  // namespace kvr::sim
