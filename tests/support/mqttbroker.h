#pragma once
// A Mosquitto broker of the test's own, on a free loopback port, and a subscriber that records
// what it receives: for the tests and the benchmark of the live events published over MQTT.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

struct mosquitto;

namespace kvr::test {

class MqttBroker {
  public:
    // A broker that lets anybody in; with a user, only that user with that password. With
    // `tls`, a second listener speaks TLS only, with a certificate for localhost and 127.0.0.1
    // signed by a CA of the test's own (caFile()).
    explicit MqttBroker(const QString& user = {}, const QString& password = {}, bool tls = false);
    // Stops it.
    ~MqttBroker();

    // Starts it (again, on the same port); false when it did not come up.
    bool start();
    // Stops it cleanly: it keeps its sessions and what it holds for them in its folder.
    void stop();
    // Holds it still (SIGSTOP): it reads and answers nothing, its connections stay open.
    void pause();
    // Kills it (SIGKILL, after a pause too): its connections drop, what it had not saved is gone.
    void kill();
    bool running() const { return process_.state() == QProcess::Running; }

    int port() const { return port_; }
    // The TLS listener, 0 without one, and the CA that signed its certificate.
    int tlsPort() const { return tlsPort_; }
    QString caFile() const { return dir_.filePath(QStringLiteral("ca.crt")); }
    // "mqtt://[user@]127.0.0.1:<port>".
    QString url(const QString& user = {}) const;

  private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    int tlsPort_ = 0;
};

// One message received.
struct MqttMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
    std::chrono::steady_clock::time_point received;
};

class MqttSubscriber {
  public:
    // Subscribes to `filter` (QoS 1) on the broker at 127.0.0.1:`port`, and waits for the
    // subscription to be acknowledged; ok() tells whether it was. The session outlives a
    // restart of the broker: the subscriber connects again (within a second) and gets what
    // was queued for it meanwhile. A broker that wants a password gets `user` and `password`.
    MqttSubscriber(int port, const QString& filter, const QString& user = {},
                   const QString& password = {});
    ~MqttSubscriber();

    bool ok() const { return ok_; }
    // Waits until `done` holds for the messages received so far; false when `ms` pass first.
    bool waitFor(const std::function<bool(const QList<MqttMessage>&)>& done, int ms);
    // Waits for at least `count` messages on `topic`.
    bool waitForCount(const QString& topic, int count, int ms);
    // The messages received so far, all of them or those of one topic.
    QList<MqttMessage> messages() const;
    QList<MqttMessage> on(const QString& topic) const;
    // Called for each message as it arrives, on the subscriber's own thread.
    void onMessage(std::function<void(const MqttMessage&)> callback);

  private:
    QByteArray filter_;
    mosquitto* mosq_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    QList<MqttMessage> messages_;
    std::function<void(const MqttMessage&)> callback_;
    bool subscribed_ = false;
    bool ok_ = false;
};

}  // namespace kvr::test
