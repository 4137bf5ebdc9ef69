/*
 * Adapts Qt's printer list to the core's PrinterList. Names and the default printer come from
 * QPrinterInfo, documents open through QtReportDevice::printer, and a stored current name
 * overrides the default.
 */
#include "base/ui/qtprinters.h"

#include <QPrinterInfo>

#include "base/ui/qtreportdevice.h"

namespace kvr {

QStringList QtPrinters::deviceNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinters::currentDeviceName() const {
    // An empty stored name falls back to the system default; setCurrent with an empty name brings
    // that back.
    return current_.isEmpty() ? defaultDeviceName() : current_;
}

QString QtPrinters::defaultDeviceName() const {
    return QPrinterInfo::defaultPrinterName();
}

std::unique_ptr<ReportDevice> QtPrinters::openPrinter(const QString& deviceName,
                                                     Status* status) const {
    return QtReportDevice::printer(deviceName, status);
}

void QtPrinters::setCurrent(const QString& deviceName) {
    current_ = deviceName;
}

}  // namespace kvr
