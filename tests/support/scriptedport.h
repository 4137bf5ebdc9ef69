#pragma once
// A BytePort whose answers a test writes by hand, on a virtual clock: for the failure paths
// of the dialogue that a well-behaved unit never takes.

#include <QByteArray>
#include <QList>
#include <functional>

#include "link/byteport.h"
#include "link/clock.h"

namespace kvr::test {

class ScriptedPort : public BytePort {
  public:
    // Given the bytes just written, the answer (empty: silence). The answer arrives
    // `replyDelayMs` after the write.
    using Responder = std::function<QByteArray(const QByteArray& written)>;

    ScriptedPort(VirtualClock& clock, Responder responder)
        : clock_(clock), responder_(std::move(responder)) {}

    Status open(int comPort, const QString& settings) override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    Status setSettings(const QString& settings) override {
        settings_ = settings;
        return Status::ok();
    }
    QString settings() const override { return settings_; }
    Status write(const QByteArray& bytes) override;
    QByteArray read(int max = 0) override;
    bool waitForData(int ms) override;

    void setReplyDelayMs(int ms) { replyDelayMs_ = ms; }
    // Bytes the other end sends unasked, arriving `afterMs` from now.
    void arrive(const QByteArray& bytes, int afterMs = 0) {
        const qint64 due = clock_.nowMs() + afterMs;
        qsizetype at = pending_.size();
        while (at > 0 && pending_[at - 1].dueMs > due) --at;
        pending_.insert(at, {due, bytes});
    }
    void setPresentPorts(const QList<int>& ports) {
        present_ = 0;
        for (int p : ports) present_ |= 1u << p;
    }
    // Everything written so far, in order.
    const QByteArray& written() const { return written_; }
    int openCount() const { return opens_; }
    int currentPort() const { return port_; }

  private:
    struct Pending {
        qint64 dueMs;
        QByteArray bytes;
    };
    void collectDue();

    VirtualClock& clock_;
    Responder responder_;
    QList<Pending> pending_;
    QByteArray arrived_;
    QByteArray written_;
    QString settings_ = QStringLiteral("9600,N,8,1");
    unsigned present_ = 0x1FE;  // one bit per port: 1 to 8 present
    int replyDelayMs_ = 5;
    int opens_ = 0;
    int port_ = 0;
    bool open_ = false;
};

}  // namespace kvr::test
