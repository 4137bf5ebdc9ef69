#include "events/ui/backgroundjob.h"

#include <QThread>

namespace kvr {

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() {
    if (!thread_) return;
    cancel();
    thread_->wait();
    delete thread_;
}

void BackgroundJob::start(std::function<void()> work, std::function<void()> done) {
    Q_ASSERT(!thread_);
    cancelled_ = false;
    done_ = std::move(done);
    thread_ = QThread::create(std::move(work));
    // A report of an earlier job (ended through wait()) must not end this one.
    const quint64 job = ++generation_;
    connect(
        thread_, &QThread::finished, this,
        [this, job] {
            if (job == generation_) finished();
        },
        Qt::QueuedConnection);
    thread_->start();
}

void BackgroundJob::publish(std::function<void()> show) {
    const std::lock_guard lock(mutex_);
    latest_ = std::move(show);
    if (posted_) return;
    posted_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::function<void()> show;
            {
                const std::lock_guard lock(mutex_);
                show = std::move(latest_);
                latest_ = nullptr;
                posted_ = false;
            }
            // A report that arrives after the job has ended is old news.
            if (show && thread_) show();
        },
        Qt::QueuedConnection);
}

void BackgroundJob::wait() {
    if (!thread_) return;
    thread_->wait();
    finished();
}

void BackgroundJob::finished() {
    if (!thread_) return;
    thread_->wait();  // it has signalled its end: this returns at once
    delete thread_;
    thread_ = nullptr;
    {
        const std::lock_guard lock(mutex_);
        latest_ = nullptr;
    }
    if (auto done = std::move(done_)) {
        done_ = nullptr;
        done();
    }
}

}  // namespace kvr
