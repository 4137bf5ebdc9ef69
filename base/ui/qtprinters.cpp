#include "base/ui/qtprinters.h"

#include <QPrinterInfo>

namespace kvr {

QStringList QtPrinters::deviceNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinters::currentDeviceName() const {
    return current_.isEmpty() ? QPrinterInfo::defaultPrinterName() : current_;
}

void QtPrinters::setCurrent(int index) {
    current_ = deviceNames().value(index);
}

}  // namespace kvr
