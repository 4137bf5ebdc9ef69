/*
 * Lists the system's printers and its default through QPrinterInfo.
 */
#include "shell/ui/qtprinters.h"

#include <QPrinterInfo>

namespace kvr {

QStringList QtPrinters::deviceNames() const {
    return QPrinterInfo::availablePrinterNames();
}

QString QtPrinters::currentDeviceName() const {
    return QPrinterInfo::defaultPrinterName();
}

}  // namespace kvr
