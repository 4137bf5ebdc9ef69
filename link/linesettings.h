#pragma once
// Line settings as the program writes them: "baud,parity,data bits,stop bits", for example
// "9600,N,8,1". The unit runs at 1200, 2400, 4800 or 9600 baud, no parity, 8 data bits, 1 stop bit.

#include <QString>
#include <QStringList>
#include <optional>

namespace kvr {

struct LineSettings {
    int baud = 9600;
    char parity = 'N';  // 'N', 'E' or 'O'
    int dataBits = 8;
    int stopBits = 1;

    static std::optional<LineSettings> parse(const QString& text);
    QString text() const;
};

// The four settings the unit can run at, slowest first, as the port scan tries them.
inline const QStringList& unitSettings() {
    static const QStringList all = {QStringLiteral("1200,N,8,1"), QStringLiteral("2400,N,8,1"),
                                    QStringLiteral("4800,N,8,1"), QStringLiteral("9600,N,8,1")};
    return all;
}

}  // namespace kvr
