#pragma once
// Serial port numbers 1 to 8 and the devices behind them. On Windows port n is "COMn"; on
// other systems it is "/dev/ttyS<n-1>" unless the optional file "\Porte.stp" in the program's
// folder names another device for it, one line "COMn=<device path>" per port (8-bit text,
// CR LF). That is how a USB adapter ("/dev/ttyUSB0") or the simulator's pseudo-terminal
// becomes port 1.

#include <QString>
#include <array>

#include "base/paths.h"

namespace kvr {

class PortMap {
  public:
    // The default mapping of the platform.
    PortMap();
    // The default mapping with the overrides of "\Porte.stp" when that file exists.
    static PortMap load(const AppPaths& paths);
    // Reads overrides from the file's bytes (lines "COMn=<path>", n from 1 to 8; other lines
    // are ignored).
    void applyOverrides(const QByteArray& fileBytes);

    // The device of port `comPort`; empty for a number outside 1 to 8.
    QString device(int comPort) const;
    void setDevice(int comPort, const QString& device);

  private:
    std::array<QString, 8> devices_;
};

}  // namespace kvr
