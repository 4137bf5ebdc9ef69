/*
 * Runs a private Mosquitto broker as a child process and a libmosquitto client that records what
 * it receives. The broker's constructor writes a config into a temporary folder: a plain listener,
 * persistence, the running user, then either anonymous access or a password file, and a TLS
 * listener if openssl could make certificates. start() launches the program and polls until every
 * listener accepts connections. Because the config and persistence folder stay put, stop()
 * followed by start() brings the broker back on the same ports with its sessions. The subscriber's
 * callbacks run on libmosquitto's network thread and append under `mutex_`; waiting methods block
 * on `changed_` until a predicate holds.
 */
#include "support/mqttbroker.h"

#include <arpa/inet.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>

#include "support/loopback.h"

namespace kvr::test {

namespace {

// Whether something accepts connections on the loopback port.
bool listening(int port) {
    // A blocking TCP connect to 127.0.0.1. On loopback a refused port fails at once, so this is
    // cheap enough to poll. The socket is closed whether or not the connect succeeded.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

void libraryReady() {
    // The function-local static runs mosquitto_lib_init once per process, even with several
    // subscribers; its result is not used further.
    static const bool ready = [] { return mosquitto_lib_init() == MOSQ_ERR_SUCCESS; }();
    (void)ready;
}

}  // namespace

// A CA and a certificate for localhost and 127.0.0.1 signed by it, in `dir`, made with the
// openssl program; false when it failed.
bool makeCertificates(const QString& dir) {
    // Each openssl step runs inside `dir`, so the relative file names below are created there. A
    // step counts only if it finishes within 20 s with exit code 0.
    const auto run = [&](const QStringList& args) {
        QProcess openssl;
        openssl.setWorkingDirectory(dir);
        openssl.start(QStringLiteral("openssl"), args);
        return openssl.waitForFinished(20000) && openssl.exitCode() == 0;
    };
    QFile names(dir + QStringLiteral("/names.ext"));
    if (!names.open(QIODevice::WriteOnly)) return false;
    names.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    names.close();
    // An EC P-256 key. -nodes leaves the private keys unencrypted, so the broker can load
    // server.key without a passphrase.
    const QStringList key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // Three steps, chained with && so the first failure skips the rest: a self-signed CA, then a
    // key and signing request for localhost, then the CA signs that request with names.ext. Both
    // certificates last two days.
    return run(QStringList{"req", "-x509", "-days", "2", "-subj", "/CN=kvr220 test CA", "-keyout",
                           "ca.key", "-out", "ca.crt"} +
               key) &&
           run(QStringList{"req", "-subj", "/CN=localhost", "-keyout", "server.key", "-out",
                           "server.csr"} +
               key) &&
           run({"x509", "-req", "-days", "2", "-in", "server.csr", "-CA", "ca.crt", "-CAkey",
                "ca.key", "-CAcreateserial", "-extfile", "names.ext", "-out", "server.crt"});
}

MqttBroker::MqttBroker(const QString& user, const QString& password, bool tls) {
    // The port is picked once here and written into the config, so every later start() listens on
    // the same port.
    port_ = freeLoopbackPort();
    // Run as root, the broker would drop to user "mosquitto", who cannot read the test's
    // folder: it stays the test's user.
    const passwd* self = ::getpwuid(::getuid());
    // Persistent, so that a subscriber's session and what is queued for it outlive a restart.
    QByteArray config = "listener " + QByteArray::number(port_) + " 127.0.0.1\n" +
                        "persistence true\npersistence_location " +
                        QFile::encodeName(dir_.path()) + "/\nlog_dest stderr\nuser " +
                        QByteArray(self ? self->pw_name : "root") + "\n";
    // An empty user means anyone may connect; otherwise only the entry that mosquitto_passwd
    // writes below is accepted.
    if (user.isEmpty()) {
        config += "allow_anonymous true\n";
    } else {
        const QString passwords = dir_.filePath(QStringLiteral("passwords"));
        // The password file is created empty first, because mosquitto_passwd is called without -c
        // and needs an existing file to add the hashed entry to.
        QFile(passwords).open(QIODevice::WriteOnly);
        QProcess::execute(QStringLiteral("mosquitto_passwd"),
                          {QStringLiteral("-b"), passwords, user, password});
        config += "allow_anonymous false\npassword_file " + passwords.toLocal8Bit() + "\n";
    }
    // Without certificates no TLS listener is configured and tlsPort_ stays 0. start() then waits
    // only for the plain port.
    if (tls && makeCertificates(dir_.path())) {
        tlsPort_ = freeLoopbackPort();
        const QByteArray folder = QFile::encodeName(dir_.path());
        // The cafile, certfile and keyfile lines follow the second listener line, so they
        // configure that listener only.
        config += "listener " + QByteArray::number(tlsPort_) + " 127.0.0.1\ncafile " + folder +
                  "/ca.crt\ncertfile " + folder + "/server.crt\nkeyfile " + folder +
                  "/server.key\n";
    }
    QFile file(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (file.open(QIODevice::WriteOnly)) file.write(config);
    file.close();
    // The constructor ignores the result; a test learns whether the broker came up from running().
    start();
}

MqttBroker::~MqttBroker() {
    // dir_ is declared before process_, so it is destroyed after it. The folder and the
    // persistence data are removed only once the process has been stopped.
    stop();
}

bool MqttBroker::start() {
    // Calling start() on a running broker does nothing; otherwise it reuses the same config file,
    // ports and persistence folder.
    if (running()) return true;
    process_.setProgram(QStringLiteral("mosquitto"));
    process_.setArguments({QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    process_.setStandardOutputFile(QProcess::nullDevice());
    // A test that dies takes its broker with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // log_dest stderr sends the broker's log here, in append mode, so a restart adds to the log of
    // the earlier runs instead of replacing it.
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("mosquitto.log")),
                                  QIODevice::Append);
    process_.start();
    // A started process is not yet listening. The loop polls every 10 ms for up to 5 s and gives
    // up early if the broker exits, for example on a bad config.
    if (!process_.waitForStarted(5000)) return false;
    const QDeadlineTimer deadline(5000);
    while (!listening(port_) || (tlsPort_ && !listening(tlsPort_))) {
        if (deadline.hasExpired() || !running()) return false;
        QThread::msleep(10);
    }
    return true;
}

void MqttBroker::stop() {
    if (!running()) return;
    // SIGTERM lets the broker save its persistence before exiting. A paused broker does not act on
    // it until continued, so that case reaches the SIGKILL after 5 s.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void MqttBroker::pause() {
    // QProcess cannot stop a process, so the signal is sent to its pid directly. QProcess still
    // reports Running, so running() stays true while paused.
    if (running()) ::kill(pid_t(process_.processId()), SIGSTOP);
}

void MqttBroker::kill() {
    if (!running()) return;
    // SIGKILL works on a paused process as well. Nothing is saved on the way out.
    process_.kill();
    process_.waitForFinished(5000);
}

QString MqttBroker::url(const QString& user) const {
    return QStringLiteral("mqtt://") + (user.isEmpty() ? QString() : user + u'@') +
           QStringLiteral("127.0.0.1:") + QString::number(port_);
}

MqttSubscriber::MqttSubscriber(int port, const QString& filter, const QString& user,
                               const QString& password)
    : filter_(filter.toUtf8()) {
    // The library must be initialised before mosquitto_new.
    libraryReady();
    // A session the broker keeps (and queues QoS 1 messages for) while the subscriber is away.
    static std::atomic<int> serial{0};
    // Client id "kvr-test-<pid>-<n>". The atomic counter gives each subscriber in the process its
    // own number, even when constructed concurrently. With clean_session false (the second
    // argument to mosquitto_new), the broker ties the kept session to this id.
    const QByteArray id = "kvr-test-" + QByteArray::number(::getpid()) + '-' +
                          QByteArray::number(++serial);
    // `this` becomes the userdata that every callback below receives as `self`.
    mosq_ = mosquitto_new(id.constData(), false, this);
    mosquitto_connect_callback_set(mosq_, [](mosquitto* m, void* self, int rc) {
        auto* s = static_cast<MqttSubscriber*>(self);
        // Subscribing runs on every successful connect, including the automatic reconnects after a
        // broker restart, so the QoS 1 subscription is renewed each time.
        if (rc == 0) mosquitto_subscribe(m, nullptr, s->filter_.constData(), 1);
    });
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self,
                                             const mosquitto_message* m) {
        auto* s = static_cast<MqttSubscriber*>(self);
        // The payload is copied out of libmosquitto's buffer, and the arrival time is taken on the
        // network thread as the message comes in.
        MqttMessage message{QString::fromUtf8(m->topic),
                            QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                            m->retain, std::chrono::steady_clock::now()};
        // The callback is copied under the lock and called after releasing it. It can then call
        // messages() or onMessage() without locking `mutex_` twice.
        std::function<void(const MqttMessage&)> callback;
        {
            std::lock_guard lock(s->mutex_);
            s->messages_.append(message);
            callback = s->callback_;
        }
        if (callback) callback(message);
        s->changed_.notify_all();
    });
    mosquitto_subscribe_callback_set(
        mosq_, [](mosquitto*, void* self, int, int, const int*) {
            auto* s = static_cast<MqttSubscriber*>(self);
            {
                std::lock_guard lock(s->mutex_);
                // Any subscribe acknowledgement sets the flag that the constructor waits on.
                s->subscribed_ = true;
            }
            s->changed_.notify_all();
        });
    // A minimum and maximum delay of 1 s with no exponential backoff: after the broker goes away,
    // the client retries once a second.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    if (!user.isEmpty())
        mosquitto_username_pw_set(mosq_, user.toUtf8().constData(), password.toUtf8().constData());
    // If the connect or the network thread fails, ok_ stays false and the constructor returns
    // without waiting.
    if (mosquitto_connect(mosq_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS ||
        mosquitto_loop_start(mosq_) != MOSQ_ERR_SUCCESS)
        return;
    std::unique_lock lock(mutex_);
    // The predicate covers an acknowledgement that arrived before the wait began, as well as
    // spurious wakeups. Five seconds without one leave ok_ false.
    ok_ = changed_.wait_for(lock, std::chrono::seconds(5), [this] { return subscribed_; });
}

MqttSubscriber::~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    // The network thread is stopped and joined before mosquitto_destroy, so no callback can run on
    // a destroyed subscriber.
    mosquitto_loop_stop(mosq_, true);
    mosquitto_destroy(mosq_);
}

bool MqttSubscriber::waitFor(const std::function<bool(const QList<MqttMessage>&)>& done, int ms) {
    // `done` runs under `mutex_`: first at once, then after each notify. It must use the list it
    // is given and not call messages(), which would lock the same non-recursive mutex again.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms),
                             [&] { return done(messages_); });
}

bool MqttSubscriber::waitForCount(const QString& topic, int count, int ms) {
    return waitFor(
        [&](const QList<MqttMessage>& all) {
            // Topics are compared exactly, with no wildcards. For example, count 3 holds once
            // three messages on `topic` have arrived, whatever else came in between.
            return std::count_if(all.begin(), all.end(),
                                 [&](const MqttMessage& m) { return m.topic == topic; }) >= count;
        },
        ms);
}

QList<MqttMessage> MqttSubscriber::messages() const {
    // The copy is taken under the lock, so the caller gets a consistent snapshot while the network
    // thread keeps appending.
    std::lock_guard lock(mutex_);
    return messages_;
}

QList<MqttMessage> MqttSubscriber::on(const QString& topic) const {
    QList<MqttMessage> found;
    // Filters a snapshot, so the lock is not held while comparing topics.
    for (const MqttMessage& m : messages())
        if (m.topic == topic) found.append(m);
    return found;
}

void MqttSubscriber::onMessage(std::function<void(const MqttMessage&)> callback) {
    // Messages already received are not replayed to the new callback. A message arriving
    // concurrently goes to either the old callback or the new one.
    std::lock_guard lock(mutex_);
    callback_ = std::move(callback);
}

}  // namespace kvr::test
