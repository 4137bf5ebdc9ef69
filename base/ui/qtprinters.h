#pragma once
// The system's printers, as the core's printer routines see them, and the program's current
// printer (the system's default until the user or the settings choose another).

#include "base/printers.h"

namespace kvr {

class QtPrinters final : public PrinterList {
  public:
    QStringList deviceNames() const override;
    QString currentDeviceName() const override;
    QString defaultDeviceName() const override;
    // A document on the printer through Qt's print support (QtReportDevice).
    std::unique_ptr<ReportDevice> openPrinter(const QString& deviceName,
                                              Status* status) const override;
    // Makes the printer `deviceName` the program's current printer.
    void setCurrent(const QString& deviceName) override;

  private:
    QString current_;
};

}  // namespace kvr
