#include "base/printers.h"

namespace kvr {

int IndiceStampanteCorrente(const PrinterList& printers) {
    const QStringList names = printers.deviceNames();
    if (names.isEmpty()) return -1;
    // Device names compare exactly, as the system reports them.
    const qsizetype found = names.indexOf(printers.currentDeviceName());
    return static_cast<int>(found >= 0 ? found : names.size());
}

std::unique_ptr<ReportDevice> PrinterList::openPrinter(const QString& deviceName,
                                                      Status* status) const {
    if (status) *status = Status(Code::NotFound, deviceName);
    return nullptr;
}

bool StampanteValida(const PrinterList& printers, int index) {
    return index < printers.deviceNames().size();
}

PrinterShown printerToShow(const PrinterList& printers, int indiceStampante) {
    const int count = static_cast<int>(printers.deviceNames().size());
    if (count == 0) return {};
    const int current = IndiceStampanteCorrente(printers);  // count when not installed
    if (indiceStampante >= 0 && indiceStampante < count)
        return {current < count ? current : indiceStampante, false};
    return {current < count ? current : 0, indiceStampante >= 0};
}

}  // namespace kvr
