#include "mqtt/eventpublisher.h"

#include <fcntl.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/fileops.h"
#include "mqtt/publishmarks.h"
#include "mqtt/publishsource.h"

namespace kvr {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Events sent and not yet acknowledged, at most: a long backlog goes out in windows of this
// many, read from the day files as the acknowledgements come, never held in memory whole.
constexpr int kWindow = 100;
// The longest wait in one poll: the PC's date and the timers are looked at this often.
constexpr milliseconds kPollMs{250};
// Marks that changed are written at most this often while publishing; at once when a day is
// added, and at the stop. A stop in between publishes the last few events again.
constexpr milliseconds kMarksWriteMs{200};

QDate dateOf(const EventRow& row) {
    return QDate::fromString(row.Data, QStringLiteral("dd/MM/yyyy"));
}

// What a failed libmosquitto call says: the system's reason when it was a system call's.
QString whyFailed(int rc, int savedErrno) {
    if (rc == MOSQ_ERR_ERRNO && savedErrno != 0) return QString::fromLocal8Bit(strerror(savedErrno));
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// Replaces the marks file on a thread of its own: a write waits for the disk (the file is
// flushed before it is renamed), and an event told meanwhile must not wait with it. The last
// text handed over is the one written; one still waiting at the end is written before end().
class MarksWriter {
  public:
    // `failed` is called, on the writer's thread, with each failure while the last write
    // failed too it is not called again.
    MarksWriter(QString path, std::function<void(const Status&)> failed)
        : path_(std::move(path)), failed_(std::move(failed)), thread_([this] { run(); }) {}
    ~MarksWriter() { end(); }

    void write(QByteArray text) {
        {
            std::lock_guard lock(mutex_);
            pending_ = std::move(text);
        }
        changed_.notify_one();
    }

    void end() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

  private:
    void run() {
        bool lastFailed = false;
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ || ending_; });
            if (!pending_) return;
            const QByteArray text = std::move(*pending_);
            pending_.reset();
            lock.unlock();
            const Status s = writeFileAtomic(path_, text);
            if (!s && !lastFailed) failed_(s);
            lastFailed = !s;
            lock.lock();
        }
    }

    QString path_;
    std::function<void(const Status&)> failed_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<QByteArray> pending_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace

class EventPublisher::Worker {
  public:
    Worker(EventPublisher& owner, PublisherSettings settings, AppPaths paths, DbKey key)
        : owner_(owner),
          settings_(std::move(settings)),
          marksPath_(paths.path(kPublishMarks)),
          marksWriter_(marksPath_,
                       [this](const Status& s) {
                           tell({PublisherReport::MarksNotWritten, s.reason(), s.file()});
                       }),
          days_(paths, key),
          names_(paths, key) {
        static std::once_flag libraryReady;
        std::call_once(libraryReady, [] { mosquitto_lib_init(); });
        if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
        clientId_ = (QStringLiteral("kvr220-") + identifierOf(settings_.topics.root)).toUtf8();
        retry_ = milliseconds(settings_.firstRetryMs);
    }

    ~Worker() {
        stop(0);
        for (int fd : wake_)
            if (fd >= 0) ::close(fd);
    }

    void start() {
        if (thread_.joinable()) return;
        // Before the thread, so that no event the capture stores from now on can fall before
        // where today's file is followed from.
        readMarks();
        followToday(true);
        thread_ = std::thread([this] { run(); });
    }

    void stop(int flushMs) {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.stop = true;
            inbox_.flushMs = flushMs;
        }
        wake();
        thread_.join();
    }

    void eventStored(const EventRow& row) {
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.events.push_back(row);
        }
        wake();
    }

    void unitConnected(bool on) {
        {
            std::lock_guard lock(inboxMutex_);
            inbox_.unit = on;
        }
        wake();
    }

  private:
    enum class Link { Idle, Connecting, Connected };

    struct Inbox {
        std::vector<EventRow> events;
        std::optional<bool> unit;
        bool stop = false;
        int flushMs = 0;
    };

    struct InFlight {
        QDate day;
        qint64 rowId;
    };

    // -----------------------------------------------------------------------------------------
    // The thread

    void run() {
        // A write to a broker that went away must fail with EPIPE, not end the program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

        int flushMs = 0;
        for (;;) {
            if (takeInbox(&flushMs)) break;
            followToday(false);
            if (!mosq_ && Clock::now() >= nextAttempt_) connect();
            if (link_ == Link::Connecting && Clock::now() >= connectDeadline_)
                drop(QStringLiteral("no answer within %1 s").arg(settings_.connectTimeoutMs / 1000));
            pump();
            prune();
            writeMarks(false);
            service(waitMs());
        }
        flush(flushMs);
        writeMarks(true);
        marksWriter_.end();
        if (mosq_) mosquitto_destroy(mosq_);
        mosq_ = nullptr;
    }

    // Applies what the other threads handed over; true when the stop was asked.
    bool takeInbox(int* flushMs) {
        Inbox in;
        {
            std::lock_guard lock(inboxMutex_);
            std::swap(in, inbox_);
        }
        for (const EventRow& row : in.events) follow(row);
        if (in.unit && in.unit != unit_) {
            unit_ = in.unit;
            if (link_ == Link::Connected) publishUnit();
        }
        *flushMs = in.flushMs;
        return in.stop;
    }

    void wake() {
        const char byte = 1;
        if (wake_[1] >= 0) (void)!::write(wake_[1], &byte, 1);
    }

    // How long the next poll may wait: until the next attempt, the connection's deadline or the
    // marks' next write, at most kPollMs.
    int waitMs() const {
        auto until = Clock::now() + kPollMs;
        if (!mosq_) until = std::min(until, nextAttempt_);
        if (link_ == Link::Connecting) until = std::min(until, connectDeadline_);
        if (marksChanged_) until = std::min(until, lastMarksWrite_ + kMarksWriteMs);
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
        return int(std::max<qint64>(left, 0));
    }

    // One poll of the wake-up pipe and the broker's socket, and what the socket has to do.
    void service(int timeoutMs) {
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {-1, 0, 0}};
        int count = 1;
        if (mosq_ && mosquitto_socket(mosq_) >= 0) {
            fds[1] = {mosquitto_socket(mosq_),
                      short(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
            count = 2;
        }
        if (::poll(fds, nfds_t(count), timeoutMs) < 0) return;
        if (fds[0].revents & POLLIN) {
            char buffer[64];
            while (::read(wake_[0], buffer, sizeof buffer) > 0) {
            }
        }
        if (count < 2 || !mosq_) return;
        const short ready = fds[1].revents;
        int rc = MOSQ_ERR_SUCCESS;
        errno = 0;
        if (ready & (POLLOUT | POLLERR | POLLHUP)) rc = mosquitto_loop_write(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq_) >= 0 &&
            (ready & (POLLIN | POLLERR | POLLHUP)))
            rc = mosquitto_loop_read(mosq_, 1);
        if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(mosq_) >= 0)
            rc = mosquitto_loop_misc(mosq_);
        const int savedErrno = errno;
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq_) < 0)
            drop(whyFailed(rc == MOSQ_ERR_SUCCESS ? MOSQ_ERR_CONN_LOST : rc, savedErrno));
    }

    // -----------------------------------------------------------------------------------------
    // The broker

    void connect() {
        refused_ = false;
        mosq_ = mosquitto_new(clientId_.constData(), true, this);
        if (!mosq_) {
            drop(QString::fromUtf8(mosquitto_strerror(MOSQ_ERR_NOMEM)));
            return;
        }
        mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            static_cast<Worker*>(self)->connected(rc);
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int mid) {
            static_cast<Worker*>(self)->acknowledged(mid);
        });
        int rc = MOSQ_ERR_SUCCESS;
        const QByteArray user = settings_.broker.user.toUtf8();
        if (!user.isEmpty())
            rc = mosquitto_username_pw_set(
                mosq_, user.constData(),
                settings_.password.isEmpty() ? nullptr : settings_.password.constData());
        const QByteArray status = settings_.topics.status().toUtf8();
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_will_set(mosq_, status.constData(), int(strlen(kStatusOffline)),
                                    kStatusOffline, 1, true);
        if (rc == MOSQ_ERR_SUCCESS && settings_.broker.tls) {
            const QByteArray ca = QFile::encodeName(settings_.caFile);
            rc = settings_.caFile.isEmpty()
                     ? mosquitto_int_option(mosq_, MOSQ_OPT_TLS_USE_OS_CERTS, 1)
                     : mosquitto_tls_set(mosq_, ca.constData(), nullptr, nullptr, nullptr,
                                         nullptr);
        }
        errno = 0;
        if (rc == MOSQ_ERR_SUCCESS)
            rc = mosquitto_connect_async(mosq_, settings_.broker.host.toUtf8().constData(),
                                         settings_.broker.port, settings_.keepAliveSeconds);
        const int savedErrno = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
            drop(whyFailed(rc, savedErrno));
            return;
        }
        link_ = Link::Connecting;
        connectDeadline_ = Clock::now() + milliseconds(settings_.connectTimeoutMs);
    }

    // The broker's answer to the connection (in a libmosquitto callback).
    void connected(int rc) {
        if (rc != 0) {
            refused_ = true;
            if (rc == CONNACK_REFUSED_BAD_USERNAME_PASSWORD || rc == CONNACK_REFUSED_NOT_AUTHORIZED)
                report(PublisherReport::LoginRefused, {});
            else
                report(PublisherReport::Refused, QString::fromUtf8(mosquitto_connack_string(rc)));
            return;
        }
        link_ = Link::Connected;
        retry_ = milliseconds(settings_.firstRetryMs);
        report(PublisherReport::Connected, settings_.broker.display());
        publishRetained(settings_.topics.status(), kStatusOnline);
        if (settings_.discovery)
            for (const RetainedMessage& m : discoveryMessages(settings_.topics, *settings_.discovery))
                publishRetained(m.topic, m.payload);
        publishUnit();
        // Everything past the marks goes out again, from the day files.
        sent_.clear();
        inFlight_.clear();
        for (const auto& [day, mark] : marks_) dirty_.insert(day);
    }

    // The connection is gone, or never came: the next attempt after a growing pause.
    void drop(const QString& why) {
        const bool wasConnected = link_ == Link::Connected;
        if (mosq_) mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        link_ = Link::Idle;
        inFlight_.clear();
        sent_.clear();
        if (!refused_) report(wasConnected ? PublisherReport::Lost : PublisherReport::Unreachable, why);
        nextAttempt_ = Clock::now() + retry_;
        retry_ = std::min(retry_ * 2, milliseconds(settings_.lastRetryMs));
    }

    void publishRetained(const QString& topic, const QByteArray& payload, int* mid = nullptr) {
        const QByteArray t = topic.toUtf8();
        (void)mosquitto_publish(mosq_, mid, t.constData(), int(payload.size()), payload.constData(),
                                1, true);
    }

    void publishUnit() {
        if (unit_) publishRetained(settings_.topics.unit(), *unit_ ? kUnitConnected : kUnitLost);
    }

    // Says what changed, once: a state already told is not told again until another came.
    void report(PublisherReport::Kind kind, const QString& detail) {
        const bool repeat =
            lastKind_ &&
            (*lastKind_ == kind ||
             (kind == PublisherReport::Unreachable && *lastKind_ == PublisherReport::Lost));
        if (repeat && kind != PublisherReport::Connected && kind != PublisherReport::Lost) return;
        lastKind_ = kind;
        tell({kind, detail, {}});
    }

    // A problem with a file, told once until it is gone.
    void reportFile(PublisherReport::Kind kind, const Status& s, bool* told) {
        if (*told) return;
        *told = true;
        tell({kind, s.reason(), s.file()});
    }

    void tell(const PublisherReport& r) {
        EventPublisher* owner = &owner_;
        QMetaObject::invokeMethod(
            owner, [owner, r] { emit owner->reported(r); }, Qt::QueuedConnection);
    }

    // -----------------------------------------------------------------------------------------
    // The day files and the marks

    void readMarks() {
        QFile file(marksPath_);
        if (file.open(QIODevice::ReadOnly)) marks_ = parsePublishMarks(file.readAll());
        for (const auto& [day, mark] : marks_) dirty_.insert(day);
    }

    // Follows the PC's day: today's file from its current end when publishing starts without a
    // mark for it, from its start when the day begins while the capture runs.
    void followToday(bool starting) {
        const QDate today = settings_.today();
        if (today == today_) return;
        today_ = today;
        if (marks_.count(today)) return;
        qint64 end = 0;
        if (starting) {
            if (const Status s = days_.lastRowId(today, &end); !s)
                reportFile(PublisherReport::DayNotRead, s, &dayToldOnce_);
        }
        addDay(today, end);
    }

    // An event the capture stored: its day is published from the first row not yet sent; a day
    // not followed yet from this event on.
    void follow(const EventRow& row) {
        const QDate day = dateOf(row);
        if (!day.isValid()) return;
        if (!marks_.count(day)) {
            qint64 rowId = 0;
            if (const Status s = days_.rowIdOf(day, row, &rowId); !s)
                reportFile(PublisherReport::DayNotRead, s, &dayToldOnce_);
            if (rowId == 0) (void)days_.lastRowId(day, &rowId);
            else --rowId;
            addDay(day, rowId);
        }
        dirty_.insert(day);
    }

    void addDay(const QDate& day, qint64 mark) {
        marks_[day] = mark;
        dirty_.insert(day);
        marksChanged_ = true;
        writeSoon_ = true;
    }

    // Publishes the rows past what was sent, days in date order, while the window has room.
    void pump() {
        if (link_ != Link::Connected) return;
        bool namesRead = false;
        std::vector<DayFileRow> rows;
        for (auto it = dirty_.begin(); it != dirty_.end() && int(inFlight_.size()) < kWindow;) {
            const QDate day = *it;
            const int room = kWindow - int(inFlight_.size());
            const qint64 after = sent_.count(day) ? sent_[day] : marks_[day];
            if (const Status s = days_.rowsAfter(day, after, room, &rows); !s) {
                reportFile(PublisherReport::DayNotRead, s, &dayToldOnce_);
                unreadable_.insert(day);
                it = dirty_.erase(it);
                continue;
            }
            unreadable_.erase(day);
            if (!rows.empty() && !namesRead) {
                names_.refresh();
                namesRead = true;
            }
            for (const DayFileRow& r : rows) {
                const auto [surname, name] = names_.of(r.row.NumUte);
                const QByteArray payload =
                    eventMessage(settings_.topics.root, r.row, surname, name);
                const QByteArray topic = settings_.topics.event().toUtf8();
                int mid = 0;
                if (mosquitto_publish(mosq_, &mid, topic.constData(), int(payload.size()),
                                      payload.constData(), 1, false) != MOSQ_ERR_SUCCESS)
                    return;  // the connection is going: what was not sent waits for the next
                inFlight_[mid] = {day, r.rowId};
                sent_[day] = r.rowId;
            }
            if (int(rows.size()) < room)
                it = dirty_.erase(it);
            else
                break;  // more rows than room: the rest once acknowledgements make some
        }
    }

    // The broker acknowledged message `mid` (in a libmosquitto callback): an event's day file
    // is marked up to the row before the first of its rows still in flight.
    void acknowledged(int mid) {
        if (mid == offlineMid_) offlineAcknowledged_ = true;
        const auto it = inFlight_.find(mid);
        if (it == inFlight_.end()) return;
        const QDate day = it->second.day;
        inFlight_.erase(it);
        qint64 mark = sent_[day];
        for (const auto& [other, f] : inFlight_)
            if (f.day == day) mark = std::min(mark, f.rowId - 1);
        if (mark > marks_[day]) {
            marks_[day] = mark;
            marksChanged_ = true;
        }
    }

    // Days other than today with nothing left to publish are no longer followed.
    void prune() {
        if (link_ != Link::Connected) return;
        for (auto it = marks_.begin(); it != marks_.end();) {
            const QDate day = it->first;
            const bool busy = day == today_ || dirty_.count(day) || unreadable_.count(day) ||
                              std::any_of(inFlight_.begin(), inFlight_.end(),
                                          [&](const auto& f) { return f.second.day == day; });
            if (busy) {
                ++it;
                continue;
            }
            sent_.erase(day);
            it = marks_.erase(it);
            marksChanged_ = true;
        }
    }

    void writeMarks(bool now) {
        if (!marksChanged_) return;
        if (!now && !writeSoon_ && Clock::now() < lastMarksWrite_ + kMarksWriteMs) return;
        lastMarksWrite_ = Clock::now();
        marksWriter_.write(publishMarksText(marks_));
        marksChanged_ = writeSoon_ = false;
    }

    // The stop: "offline" on the status topic and what is in flight acknowledged, for up to
    // `flushMs`; then a clean disconnection (which the broker does not answer with the will).
    void flush(int flushMs) {
        if (link_ != Link::Connected) return;
        offlineAcknowledged_ = false;
        publishRetained(settings_.topics.status(), kStatusOffline, &offlineMid_);
        const auto deadline = Clock::now() + milliseconds(flushMs);
        while (mosq_ && link_ == Link::Connected && Clock::now() < deadline &&
               !(offlineAcknowledged_ && inFlight_.empty())) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
            service(int(std::clamp<qint64>(left, 0, kPollMs.count())));
        }
        if (!mosq_) return;
        prune();
        mosquitto_disconnect(mosq_);
        (void)mosquitto_loop_write(mosq_, 1);
    }

    EventPublisher& owner_;
    PublisherSettings settings_;
    QString marksPath_;
    MarksWriter marksWriter_;
    DayFileReader days_;
    RegistryNames names_;
    QByteArray clientId_;

    std::thread thread_;
    std::mutex inboxMutex_;
    Inbox inbox_;
    int wake_[2] = {-1, -1};

    mosquitto* mosq_ = nullptr;
    Link link_ = Link::Idle;
    bool refused_ = false;
    Clock::time_point nextAttempt_{};
    Clock::time_point connectDeadline_{};
    milliseconds retry_{0};
    std::optional<PublisherReport::Kind> lastKind_;
    bool dayToldOnce_ = false;
    int offlineMid_ = -1;
    bool offlineAcknowledged_ = false;

    std::optional<bool> unit_;
    QDate today_;
    PublishMarks marks_;
    // Per day, the row id of the last row sent on this connection.
    std::map<QDate, qint64> sent_;
    // The days that may have rows past what was sent.
    std::set<QDate> dirty_;
    // The days whose file could not be read: kept in the marks until it can be.
    std::set<QDate> unreadable_;
    std::map<int, InFlight> inFlight_;
    bool marksChanged_ = false;
    bool writeSoon_ = false;
    Clock::time_point lastMarksWrite_{};
};

EventPublisher::EventPublisher(PublisherSettings settings, AppPaths paths, DbKey key,
                               QObject* parent)
    : QObject(parent),
      worker_(std::make_unique<Worker>(*this, std::move(settings), std::move(paths),
                                       std::move(key))) {}

EventPublisher::~EventPublisher() {
    worker_->stop(0);
}

void EventPublisher::start() {
    worker_->start();
}

void EventPublisher::eventStored(const EventRow& row) {
    worker_->eventStored(row);
}

void EventPublisher::unitConnected(bool on) {
    worker_->unitConnected(on);
}

void EventPublisher::stop(int flushMs) {
    worker_->stop(flushMs);
}

}  // namespace kvr
