#pragma once
// Time as the console dialogue sees it: a monotonic count of milliseconds. Time-outs are
// differences of two readings, so a change of the wall clock (midnight, daylight saving, the
// user setting the date) never stretches or cuts a wait.

#include <QElapsedTimer>
#include <QThread>
#include <QtGlobal>

namespace kvr {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual qint64 nowMs() const = 0;
    // Lets `ms` milliseconds pass without doing anything.
    virtual void sleepMs(int ms) = 0;
};

// The machine's monotonic clock.
class SteadyClock final : public Clock {
  public:
    SteadyClock() { timer_.start(); }
    qint64 nowMs() const override { return timer_.elapsed(); }
    void sleepMs(int ms) override { QThread::msleep(ulong(ms)); }

  private:
    QElapsedTimer timer_;
};

// A clock that moves only when told to: tests and the in-process unit use it so that a
// ten-second time-out costs no real time.
class VirtualClock final : public Clock {
  public:
    qint64 nowMs() const override { return now_; }
    void sleepMs(int ms) override { advance(ms); }
    void advance(qint64 ms) { now_ += ms; }
    void advanceTo(qint64 ms) {
        if (ms > now_) now_ = ms;
    }

  private:
    qint64 now_ = 0;
};

}  // namespace kvr
