/*
 * Holds the device path of each of ports 1 to 8: the constructor fills the platform default, load
 * reads the optional override file over it, and device and setDevice index the array by port
 * number minus one.
 */
#include "link/portmap.h"

#include <QFile>
#include <QRegularExpression>

namespace kvr {

PortMap::PortMap() {
    for (int n = 1; n <= 8; ++n) {
#ifdef Q_OS_WIN
        devices_[n - 1] = QStringLiteral("COM%1").arg(n);
#else
        // Port numbers start at 1, the system's serial devices at 0: port 1 is "/dev/ttyS0".
        devices_[n - 1] = QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
    }
}

PortMap PortMap::load(const AppPaths& paths) {
    PortMap map;
    QFile file(paths.path(kPorte));
    if (file.open(QIODevice::ReadOnly)) map.applyOverrides(file.readAll());
    return map;
}

void PortMap::applyOverrides(const QByteArray& fileBytes) {
    // Blanks are any white space, the no-break space of some editors included.
    static const QRegularExpression line(
        QStringLiteral("^\\s*COM([1-8])\\s*=\\s*(.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    const QString text = QString::fromLatin1(fileBytes);
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QRegularExpressionMatch m = line.match(raw);
        // A line "COM3 = /dev/ttyUSB0" sets port 3; "COM3=" with nothing after is ignored, keeping
        // the default.
        if (m.hasMatch() && !m.captured(2).isEmpty())
            setDevice(m.captured(1).toInt(), m.captured(2));
    }
}

QString PortMap::device(int comPort) const {
    return comPort >= 1 && comPort <= 8 ? devices_[std::size_t(comPort - 1)] : QString();
}

void PortMap::setDevice(int comPort, const QString& device) {
    if (comPort >= 1 && comPort <= 8) devices_[std::size_t(comPort - 1)] = device;
}

}  // namespace kvr
