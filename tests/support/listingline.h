#pragma once
// The line to the in-process unit, with the faults a listing can meet: list commands lost on
// the way, noise in what comes back once the list began, or the line dying after a number of
// the list's bytes (then staying silent).

#include <functional>

#include "link/byteport.h"
#include "sim/simport.h"

namespace kvr::test {

class ListingLine final : public BytePort {
  public:
    // `listCommand` is the key that starts the listing after the login ("2" events, "1" users).
    ListingLine(sim::SimPort& port, VirtualClock& clock, QByteArray listCommand)
        : port_(port), clock_(clock), listCommand_(std::move(listCommand)) {}

    int lostListCommands = 0;  // how many list commands never reach the unit
    int deadAfter = -1;        // bytes of the list that arrive before the line dies; -1 never
    std::function<QByteArray(QByteArray)> noise;  // changes what arrives once the list began
    int listCommands = 0;                         // list commands written after the login

    // A new conversation on a healthy line.
    void reset();

    Status open(int comPort, const QString& settings) override {
        return port_.open(comPort, settings);
    }
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    Status setSettings(const QString& settings) override { return port_.setSettings(settings); }
    QString settings() const override { return port_.settings(); }
    Status write(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override;

  private:
    sim::SimPort& port_;
    VirtualClock& clock_;
    QByteArray listCommand_;
    bool loggedIn_ = false;
    bool listing_ = false;
    int delivered_ = 0;
};

}  // namespace kvr::test
