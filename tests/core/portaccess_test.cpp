// A serial device that exists but that the user may not open: the open says so (and names the
// device) instead of failing like a missing or busy port, and the message tells how to get the
// right to open it.

#include <gtest/gtest.h>

#include <QFile>

#include <sys/stat.h>

#include "base/lingua.h"
#include "link/conkvr.h"
#include "link/portaccess.h"
#include "support/pty.h"
#include "support/support.h"
#include "support/unprivileged.h"

namespace kvr {
namespace {

// A pseudo-terminal whose slave may be opened by nobody but the superuser.
class LockedPort {
  public:
    LockedPort() {
        if (!pty_.slave().isEmpty() && ::chmod(QFile::encodeName(pty_.slave()).constData(), 0) == 0)
            device = pty_.slave();
    }
    QString device;

  private:
    test::Pty pty_;
};

TEST(PortAccessTest, AnOpenRefusedForLackOfRightsIsToldApartAndNamesTheDevice) {
    test::coreApplication();
    LockedPort locked;
    ASSERT_FALSE(locked.device.isEmpty());
    PortMap ports;
    ports.setDevice(1, locked.device);
    ports.setDevice(2, QStringLiteral("/dev/kvr220-no-such-port"));
    const QString device = locked.device;
    EXPECT_TRUE(test::asUnprivilegedUser([&] {
        ConKvr conKvr(ports);
        const Status refused = conKvr.open(1, QStringLiteral("9600,N,8,1"));
        const Status missing = conKvr.open(2, QStringLiteral("9600,N,8,1"));
        return refused.code() == Code::PortDenied && refused.file() == device &&
               accessDenied(device) && missing.code() == Code::Port &&
               !accessDenied(ports.device(2));
    }));
}

TEST(PortAccessTest, TheMessageNamesEveryPortRefusedAndTheGroupInEachLanguage) {
    const QStringList devices = {QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
    for (const int lingua : {kItaliano, kFrancese, kInglese}) {
        Lingua().CaricaLingua(lingua);
        const QString message = portDeniedMessage(devices);
        SCOPED_TRACE(message.toStdString());
        const QStringList lines = message.split(QStringLiteral("\r\n"));
        ASSERT_GE(lines.size(), 4);
        EXPECT_EQ(lines[1], devices[0]);
        EXPECT_EQ(lines[2], devices[1]);
        EXPECT_TRUE(message.contains(QStringLiteral("'dialout'")));
        EXPECT_TRUE(lines.contains(QStringLiteral("sudo adduser $USER dialout")));
    }
    Lingua().CaricaLingua(kItaliano);
}

}  // namespace
}  // namespace kvr
