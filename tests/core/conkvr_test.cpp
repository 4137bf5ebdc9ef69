// The serial port object on a pseudo-terminal, used from a thread that runs no event loop, as
// the link's thread is during a conversation: every read and every drain must take what the
// system has already received, not only what an earlier wait happened to pull in.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QThread>

#include "link/conkvr.h"
#include "link/console.h"
#include "support/support.h"

namespace kvr {
namespace {

// The other end of a pseudo-terminal whose slave is serial port 1.
class PtyPeer {
  public:
    PtyPeer() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* name = ::ptsname(master_)) ports.setDevice(1, QString::fromLocal8Bit(name));
    }
    ~PtyPeer() {
        if (master_ >= 0) ::close(master_);
    }
    bool ok() const { return !ports.device(1).isEmpty(); }
    // Sends `bytes` to the port and gives the system time to receive them.
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
        QThread::msleep(100);
    }

    PortMap ports;

  private:
    int master_ = -1;
};

TEST(ConKvrWithoutEventLoop, ReadsAndDrainsTakeEverythingTheSystemReceived) {
    test::coreApplication();
    PtyPeer peer;
    ASSERT_TRUE(peer.ok());
    ConKvr conKvr(peer.ports);
    ASSERT_TRUE(conKvr.open(1, QStringLiteral("9600,N,8,1")));
    SteadyClock clock;

    peer.send("\r\n]1234");
    EXPECT_EQ(conKvr.read(), "\r\n]1234");

    // A drain before a step leaves nothing behind that the step could take for its answer.
    peer.send("\r\nleft over");
    Console console(conKvr, clock, {"FINE", "Attivato", "CONTINUARE", "s", "n"});
    console.drain();
    peer.send(">>>");
    EXPECT_EQ(conKvr.read(), ">>>");

    peer.send("noise");
    discardInput(conKvr, clock, 1000);
    EXPECT_EQ(conKvr.read(), "");
}

}  // namespace
}  // namespace kvr
