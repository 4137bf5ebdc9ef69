#pragma once
// Conversations with the unit, run off the user-interface thread.
//
// The link owns the program's two serial port objects: ConKvr, which carries every
// conversation and the unit's unsolicited event lines, and ProvaCon, used only by the port scan.
// A job (one unit operation, a detection, a scan) runs on the link's own thread with blocking
// waits; its progress steps and its outcome come back to the window that started it, on that
// window's thread, so the interface never freezes. Jobs run one at a time, in order.
//
// Around every job the link keeps the receive side of ConKvr quiet (RThreshold 0 before, 1
// after, on every end), so the live-event path never takes a conversation's bytes. Before the
// job speaks, the live-event path gets what is already waiting and may let a line being received
// end, so that no conversation cuts a line in two. The link says when it is busy (busyChanged),
// so that the presence check waits while a conversation holds the port; the window keeps its own
// part of the operation frame: it disables itself while its job runs.
//
// Tests use an inline link: jobs run at once on the caller's thread over the in-process unit
// and a virtual clock.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "base/status.h"
#include "link/byteport.h"
#include "link/clock.h"
#include "link/portmap.h"

class QThread;

namespace kvr {

class WireTrace;

// What a job works with, on the link's thread.
struct LinkSession {
    BytePort& conKvr;
    BytePort& provaCon;
    Clock& clock;
    // Progress bar +1 and a counter text, delivered to the window that started the job.
    std::function<void()> step;
    std::function<void(const QString&)> note;
    // Runs any other report on the window's thread (nothing once the window is gone).
    std::function<void(std::function<void()>)> post;
    // Whether the operator asked the job to stop (a window's ANNULLA); the job asks between
    // reads (Console::setStopCheck). Empty: the job cannot be stopped.
    std::function<bool()> stopRequested = {};
};

using LinkJob = std::function<Status(LinkSession&)>;

class UnitLink : public QObject {
    Q_OBJECT
  public:
    // The program's link: a thread of its own with the real serial ports. With a `trace`, every
    // byte through either port is recorded in it (link/wiretrace.h).
    static std::unique_ptr<UnitLink> threaded(const PortMap& ports,
                                              std::shared_ptr<WireTrace> trace = {});
    // The tests' link: jobs run on the caller's thread over these ports and clock.
    static std::unique_ptr<UnitLink> inlined(BytePort& conKvr, BytePort& provaCon, Clock& clock);

    ~UnitLink() override;

    // Runs `job`. `onStep`, `onNote` and then `done` are called on `context`'s thread; none of
    // them is called once `context` is gone.
    void run(LinkJob job, QObject* context, std::function<void(Status)> done,
             std::function<void()> onStep = {}, std::function<void(const QString&)> onNote = {});

    // Sets what handles the bytes that arrive on ConKvr while no job runs (the unit's live
    // event lines), and what runs before each job takes the port (`beforeJob`: it reads what
    // is waiting and lets a line being received end). Both run on the link's thread; their
    // session's reports go to `context`.
    void setIdleReader(QObject* context, std::function<void(LinkSession&)> reader,
                       std::function<void(LinkSession&)> beforeJob = {});
    // Inline link: hands what has arrived on ConKvr to the idle reader (the tests' event loop).
    void pumpIdle();

    // Whether a job asked for on this thread has not yet reported its end.
    bool busy() const { return pending_ > 0; }

  signals:
    // The link took a job while idle (true), or reported the end of its last job (false, after
    // that job's `done`). On the thread that runs the jobs' reports (the windows').
    void busyChanged(bool busy);

  protected:
    UnitLink() = default;
    // Runs the idle reader, on the link's thread.
    void runIdle();
    // Runs the idle reader's part before a job, on the link's thread.
    void finishIdle();
    virtual void post(std::function<void()> work) = 0;
    virtual LinkSession session() = 0;
    // Called around each job on the link's thread: the receive side of ConKvr off, then on.
    virtual void quiet(bool on) = 0;
    virtual bool isInline() const = 0;

  private:
    void runIdlePart(const std::function<void(LinkSession&)>& part);
    void deliver(const QPointer<QObject>& target, std::function<void()> f);
    LinkSession reportingSession(const QPointer<QObject>& target, std::function<void()> onStep,
                                 std::function<void(const QString&)> onNote);

    // Touched on the link's thread only.
    QPointer<QObject> idleContext_;
    std::function<void(LinkSession&)> idleReader_;
    std::function<void(LinkSession&)> idleBeforeJob_;
    bool inIdle_ = false;
    // Jobs asked for and not yet ended; touched on the windows' thread only.
    int pending_ = 0;
};

}  // namespace kvr
