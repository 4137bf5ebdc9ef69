#pragma once
// One long job of a window (a search, an export) run on a thread of its own, so that the window
// keeps painting and its cancel button answers. Not the link's thread: these jobs read and write
// files and never talk to the unit.
//
// The job reports progress through publish(): only the latest report waits to be shown, so a
// job that reports often never floods the window. Destroying the object stops the job (through
// its cancel flag) and waits for it.

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>
#include <mutex>

class QThread;

namespace kvr {

class BackgroundJob : public QObject {
    Q_OBJECT
  public:
    explicit BackgroundJob(QObject* parent = nullptr);
    ~BackgroundJob() override;

    // Runs `work` on a new thread; `done` runs on this object's thread once it has returned.
    // One job at a time.
    void start(std::function<void()> work, std::function<void()> done);
    bool running() const { return thread_ != nullptr; }

    // Asks the job to stop; it reads the flag through cancelled().
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    // From the job's thread: runs `show` on this object's thread, unless a later report
    // replaces it before it is shown.
    void publish(std::function<void()> show);

    // Waits for the job to return and runs its `done`; nothing when none runs.
    void wait();

  private:
    void finished();

    QThread* thread_ = nullptr;
    quint64 generation_ = 0;
    std::function<void()> done_;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::function<void()> latest_;
    bool posted_ = false;
};

}  // namespace kvr
