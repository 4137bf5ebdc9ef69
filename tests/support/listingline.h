#pragma once
// The line to the in-process unit, with the faults a listing can meet: list commands lost on
// the way, noise in what comes back once the list began, or the line dying after a number of
// the list's bytes (then staying silent).

#include <functional>

#include "sim/simport.h"
#include "support/forwardingport.h"

namespace kvr::test {

class ListingLine final : public ForwardingPort {
  public:
    // `listCommand` is the key that starts the listing after the login ("2" events, "1" users).
    ListingLine(sim::SimPort& port, VirtualClock& clock, QByteArray listCommand)
        : ForwardingPort(port), clock_(clock), listCommand_(std::move(listCommand)) {}

    int lostListCommands = 0;  // how many list commands never reach the unit
    int deadAfter = -1;        // bytes of the list that arrive before the line dies; -1 never
    std::function<QByteArray(QByteArray)> noise;  // changes what arrives once the list began
    int listCommands = 0;                         // list commands written after the login

    // A new conversation on a healthy line.
    void reset();

    Status write(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override;

  private:
    VirtualClock& clock_;
    QByteArray listCommand_;
    bool loggedIn_ = false;
    bool listing_ = false;
    int delivered_ = 0;
};

}  // namespace kvr::test
