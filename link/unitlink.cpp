#include "link/unitlink.h"

#include <QThread>

#include "link/conkvr.h"
#include "link/wiretrace.h"

namespace kvr {

namespace {

// The production link: a thread that owns the two serial ports.
class ThreadedLink final : public UnitLink {
  public:
    ThreadedLink(const PortMap& ports, std::shared_ptr<WireTrace> trace) {
        thread_ = new QThread;
        thread_->setObjectName(QStringLiteral("unit link"));
        worker_ = new QObject;
        worker_->moveToThread(thread_);
        thread_->start();
        // The ports are made on the link's thread, which then owns them.
        QMetaObject::invokeMethod(
            worker_,
            [this, ports, trace] {
                conKvr_ = new ConKvr(ports, worker_);
                provaCon_ = new ConKvr(ports, worker_);
                QObject::connect(conKvr_, &ConKvr::OnComm, worker_, [this] { runIdle(); });
                if (trace) {
                    tracedConKvr_ = std::make_unique<TracingPort>(*conKvr_, trace);
                    tracedProvaCon_ = std::make_unique<TracingPort>(*provaCon_, trace);
                }
            },
            Qt::BlockingQueuedConnection);
    }
    ~ThreadedLink() override {
        QMetaObject::invokeMethod(
            worker_,
            [this] {
                tracedConKvr_.reset();
                tracedProvaCon_.reset();
                delete worker_;
            },
            Qt::BlockingQueuedConnection);
        thread_->quit();
        thread_->wait();
        delete thread_;
    }

  protected:
    void post(std::function<void()> work) override {
        QMetaObject::invokeMethod(worker_, std::move(work), Qt::QueuedConnection);
    }
    LinkSession session() override {
        BytePort& conKvr = tracedConKvr_ ? *tracedConKvr_ : static_cast<BytePort&>(*conKvr_);
        BytePort& provaCon =
            tracedProvaCon_ ? *tracedProvaCon_ : static_cast<BytePort&>(*provaCon_);
        return {conKvr, provaCon, clock_, {}, {}, {}};
    }
    void quiet(bool on) override { conKvr_->setRThreshold(on ? 0 : 1); }
    bool isInline() const override { return false; }

  private:
    QThread* thread_ = nullptr;
    QObject* worker_ = nullptr;
    ConKvr* conKvr_ = nullptr;
    ConKvr* provaCon_ = nullptr;
    // The ports as the jobs see them when a trace is kept.
    std::unique_ptr<TracingPort> tracedConKvr_;
    std::unique_ptr<TracingPort> tracedProvaCon_;
    SteadyClock clock_;
};

class InlineLink final : public UnitLink {
  public:
    InlineLink(BytePort& conKvr, BytePort& provaCon, Clock& clock)
        : conKvr_(conKvr), provaCon_(provaCon), clock_(clock) {}

  protected:
    void post(std::function<void()> work) override { work(); }
    LinkSession session() override { return {conKvr_, provaCon_, clock_, {}, {}, {}}; }
    void quiet(bool) override {}
    bool isInline() const override { return true; }

  private:
    BytePort& conKvr_;
    BytePort& provaCon_;
    Clock& clock_;
};

}  // namespace

std::unique_ptr<UnitLink> UnitLink::threaded(const PortMap& ports,
                                             std::shared_ptr<WireTrace> trace) {
    return std::make_unique<ThreadedLink>(ports, std::move(trace));
}

std::unique_ptr<UnitLink> UnitLink::inlined(BytePort& conKvr, BytePort& provaCon, Clock& clock) {
    return std::make_unique<InlineLink>(conKvr, provaCon, clock);
}

UnitLink::~UnitLink() = default;

void UnitLink::deliver(const QPointer<QObject>& target, std::function<void()> f) {
    // The link object lives on the windows' thread: what a job reports is queued to it, and
    // runs there only if the window that asked is still open.
    auto guarded = [target, f = std::move(f)] {
        if (target) f();
    };
    if (isInline())
        guarded();
    else
        QMetaObject::invokeMethod(this, std::move(guarded), Qt::QueuedConnection);
}

LinkSession UnitLink::reportingSession(const QPointer<QObject>& target,
                                       std::function<void()> onStep,
                                       std::function<void(const QString&)> onNote) {
    LinkSession s = session();
    s.step = [this, target, onStep] {
        if (onStep) deliver(target, onStep);
    };
    s.note = [this, target, onNote](const QString& text) {
        if (onNote) deliver(target, [onNote, text] { onNote(text); });
    };
    s.post = [this, target](std::function<void()> report) { deliver(target, std::move(report)); };
    return s;
}

void UnitLink::setIdleReader(QObject* context, std::function<void(LinkSession&)> reader,
                             std::function<void(LinkSession&)> beforeJob) {
    const QPointer<QObject> target(context);
    post([this, target, reader = std::move(reader), beforeJob = std::move(beforeJob)] {
        idleContext_ = target;
        idleReader_ = reader;
        idleBeforeJob_ = beforeJob;
    });
}

void UnitLink::runIdle() {
    runIdlePart(idleReader_);
}

void UnitLink::finishIdle() {
    runIdlePart(idleBeforeJob_);
}

void UnitLink::runIdlePart(const std::function<void(LinkSession&)>& part) {
    // The reader may write to the unit (to leave a password prompt), and the port may report
    // new data from inside that write: the reader already reads everything that is waiting, so
    // it is never entered twice.
    if (!part || inIdle_) return;
    inIdle_ = true;
    LinkSession s = reportingSession(idleContext_, {}, {});
    part(s);
    inIdle_ = false;
}

void UnitLink::pumpIdle() {
    if (isInline()) runIdle();
}

void UnitLink::run(LinkJob job, QObject* context, std::function<void(Status)> done,
                   std::function<void()> onStep, std::function<void(const QString&)> onNote) {
    const QPointer<QObject> target(context);
    if (pending_++ == 0) emit busyChanged(true);
    post([this, job = std::move(job), target, done = std::move(done), onStep = std::move(onStep),
          onNote = std::move(onNote)] {
        LinkSession s = reportingSession(target, onStep, onNote);
        quiet(true);
        // What has arrived belongs to the live-event path, and a line being received is
        // let end: the job would otherwise read and discard it.
        finishIdle();
        const Status status = job(s);
        quiet(false);
        // The end is counted whether or not the window that asked is still there, once its
        // report has returned (a report that asks the operator waits in it).
        deliver(this, [this, target, done, status] {
            if (done && target) done(status);
            if (--pending_ == 0) emit busyChanged(false);
        });
    });
}

}  // namespace kvr
