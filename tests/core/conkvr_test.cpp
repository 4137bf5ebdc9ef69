// The serial port object on a pseudo-terminal, used from a thread that runs no event loop, as
// the link's thread is during a conversation: every read and every drain must take what the
// system has already received, not only what an earlier wait happened to pull in.

#include <gtest/gtest.h>

#include <QThread>

#include "link/conkvr.h"
#include "link/console.h"
#include "support/pty.h"
#include "support/support.h"

namespace kvr {
namespace {

// The other end of a pseudo-terminal whose slave is serial port 1.
class PtyPeer {
  public:
    PtyPeer() {
        if (ok()) ports.setDevice(1, pty_.slave());
    }
    bool ok() const { return !pty_.slave().isEmpty(); }
    // Sends `bytes` to the port and gives the system time to receive them.
    void send(const QByteArray& bytes) {
        ASSERT_EQ(::write(pty_.master(), bytes.constData(), size_t(bytes.size())), bytes.size());
        QThread::msleep(100);
    }

    PortMap ports;

  private:
    test::Pty pty_;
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
