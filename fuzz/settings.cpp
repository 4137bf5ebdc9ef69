// The settings file and the port map, both files a site may edit by hand, read from any bytes.
// Every setting read stays in its range; a write of one key carries every other line along
// byte for byte and never loses the database passphrase; the first run's write keeps it too.
// The port map gives every port a device, the one its last valid line names.
//
// Input: the file's bytes, then from its end the key to write and its new value.

#include <QFile>

#include "link/portmap.h"
#include "base/settings.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {
namespace {

const QStringList kProgramKeys = {"COM", "SETTINGS", "LINGUA", "CHECK", "NUMEVOD", "PRN"};

// Lines as the file holds them: CR LF, CR or LF ends one; nothing after a final line end.
QList<QByteArray> linesOf(const QByteArray& bytes) {
    QList<QByteArray> lines;
    QByteArray line;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line += bytes[i];
            continue;
        }
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        lines << line;
        line.clear();
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

void checkRanges(const Impostazioni& s) {
    static const QStringList kRates = {"1200,N,8,1", "2400,N,8,1", "4800,N,8,1", "9600,N,8,1"};
    check(s.NumCom >= 1 && s.NumCom <= 8, "the port is 1 to 8");
    check(s.Lingua >= 1 && s.Lingua <= 3, "the language is 1 to 3");
    check(kRates.contains(s.Settings), "the line settings are a rate of the unit", s.Settings);
    check(s.MinutiCheck >= 0 && s.MinutiCheck <= 1440, "the check interval is 0 to 1440");
    check(s.NumEvOd >= 1 && s.NumEvOd <= 1000, "today's events shown are 1 to 1000");
    check(!s.ChiaveDb.isEmpty(), "there is a database passphrase");
}

// The devices by the map's rules: a line "COMn=<path>" (n 1 to 8, "COM" in any case, blanks
// around the parts) names port n's device; the last such line wins; other lines are ignored.
std::array<QString, 8> expectedPorts(const QByteArray& bytes) {
    std::array<QString, 8> devices;
    for (int n = 1; n <= 8; ++n) devices[std::size_t(n - 1)] = PortMap().device(n);
    for (const QByteArray& raw : linesOf(bytes)) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (line.size() < 4 || !line.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive))
            continue;
        const int n = line[3].digitValue();
        const QString rest = line.mid(4).trimmed();
        if (n < 1 || n > 8 || line[3].unicode() > 127 || !rest.startsWith(u'=')) continue;
        const QString device = rest.mid(1).trimmed();
        if (!device.isEmpty()) devices[std::size_t(n - 1)] = device;
    }
    return devices;
}

}  // namespace

void oneInput(FuzzedDataProvider& in) {
    static QTemporaryDir dir;
    const QString key = kProgramKeys[in.ConsumeIntegralInRange<int>(0, 5)];
    QByteArray value;
    for (int n = in.ConsumeIntegralInRange<int>(0, 12); n > 0; --n) {
        const char c = char(in.ConsumeIntegralInRange<int>(32, 126));
        value += c == '=' ? '-' : c;  // a value the program writes holds no "="
    }
    const QByteArray bytes = remainingBytes(in);

    // The port map.
    PortMap map;
    map.applyOverrides(bytes);
    const std::array<QString, 8> ports = expectedPorts(bytes);
    for (int n = 1; n <= 8; ++n)
        check(map.device(n) == ports[std::size_t(n - 1)],
              "each port's device is the one its last line names", map.device(n));

    // The settings file.
    const AppPaths paths(dir.path());
    const QString path = paths.path(u"\\Impost.stp");
    {
        QFile f(path);
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
              "the settings file can be written");
    }
    SettingsFile file(paths);
    const Impostazioni before = LeggiImpostazioni(file, 3);
    checkRanges(before);
    const QString passphrase = file.LeggiImpostazione(u"DBKEY");

    // One key written, as a change of line speed or language does it.
    const QString newLine = key + u'=' + QString::fromLatin1(value);
    check(file.ScriviImpostazione(key, newLine).isOk(), "a setting can be written");
    QFile f(path);
    check(f.open(QIODevice::ReadOnly), "the settings file is there after a write");
    const QByteArray written = f.readAll();
    f.close();
    QList<QByteArray> want;
    bool replaced = false;
    for (const QByteArray& line : linesOf(bytes)) {
        // The passphrase line holds no other key.
        const QString text = QString::fromLatin1(line);
        const bool holds = text.contains(key + u'=') && !text.contains(QStringLiteral("DBKEY="));
        want << (holds ? newLine.toLatin1() : line);
        replaced = replaced || holds;
    }
    if (!replaced) want << newLine.toLatin1();
    check(linesOf(written) == want, "a write carries every other line along unchanged",
          QString::fromLatin1(written));
    check(file.LeggiImpostazione(key) == QString::fromLatin1(value.trimmed()),
          "the value written is read back", file.LeggiImpostazione(key));
    check(file.LeggiImpostazione(u"DBKEY") == passphrase,
          "a setting written keeps the database passphrase", file.LeggiImpostazione(u"DBKEY"));
    checkRanges(LeggiImpostazioni(file, 3));

    // The first run's write of the program's six lines.
    const QStringList six = {"COM=2", "SETTINGS=2400,N,8,1", "LINGUA=1",
                             "CHECK=60", "NUMEVOD=25", "PRN=0"};
    check(file.ScriviTutto(six).isOk(), "the first run's settings can be written");
    check(file.LeggiImpostazione(u"DBKEY") == passphrase,
          "the first run's write keeps the database passphrase", file.LeggiImpostazione(u"DBKEY"));
    const Impostazioni fresh = LeggiImpostazioni(file, 3);
    check(fresh.NumCom == 2 && fresh.Settings == QStringLiteral("2400,N,8,1") &&
              fresh.Lingua == 1 && fresh.MinutiCheck == 60 && fresh.NumEvOd == 25 &&
              fresh.IndiceStampante == 0,
          "the first run's settings are read back");
}

}  // namespace kvr::fuzz
