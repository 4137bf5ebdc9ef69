/*
 * Decides which installed printer the settings mean and which one the printer window selects,
 * working on the device names a PrinterList gives, in the system's order. A stored name takes
 * precedence over the stored index, which may have moved. When built with CUPS, SystemPrinters
 * lists the print service's destinations and its default printer.
 */
#include "base/printers.h"

#if KVR_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace kvr {

int IndiceStampanteCorrente(const PrinterList& printers) {
    const QStringList names = printers.deviceNames();
    if (names.isEmpty()) return -1;
    // Device names compare exactly, as the system reports them.
    const qsizetype found = names.indexOf(printers.currentDeviceName());
    // Names {A, B} with "C" current give 2.
    return static_cast<int>(found >= 0 ? found : names.size());
}

std::unique_ptr<ReportDevice> PrinterList::openPrinter(const QString& deviceName,
                                                      Status* status) const {
    // This base list never prints: every name is reported NotFound.
    if (status) *status = Status(Code::NotFound, deviceName);
    return nullptr;
}

bool StampanteValida(const PrinterList& printers, int index) {
    return index < printers.deviceNames().size();
}

// With installed {A, B, C}: index 0 and name "C" give {2, "C"}; index 0 and name "X" give {0,
// "X"}; no name and index 5 give {5, ""}.
PrinterChoice choosePrinter(const QStringList& installed, int index, const QString& name) {
    if (name.isEmpty()) {
        const bool valid = index >= 0 && index < installed.size();
        return {index, valid ? installed[index] : QString()};
    }
    const qsizetype found = installed.indexOf(name);
    if (found < 0) return {index, name};  // removed: never whatever now stands at the index
    // The stored index is kept only when the name still stands at it.
    if (index >= 0 && index < installed.size() && installed[index] == name) return {index, name};
    return {static_cast<int>(found), name};
}

PrinterShown printerToShow(const PrinterList& printers, int indiceStampante,
                           const QString& printerName) {
    const QStringList names = printers.deviceNames();
    const int count = static_cast<int>(names.size());
    if (count == 0) return {};
    if (!printerName.isEmpty()) {
        const qsizetype named = names.indexOf(printerName);
        if (named >= 0) return {static_cast<int>(named), false};
        const qsizetype standard = names.indexOf(printers.defaultDeviceName());
        // A printer missing from the list is reported as replaced.
        return {static_cast<int>(standard >= 0 ? standard : 0), true};
    }
    const int current = IndiceStampanteCorrente(printers);  // count when not installed
    if (indiceStampante >= 0 && indiceStampante < count)
        return {current < count ? current : indiceStampante, false};
    // With three printers, index 7 and no current printer installed, the result is {0, true};
    // index -1 marks nothing as replaced.
    return {current < count ? current : 0, indiceStampante >= 0};
}

#if KVR_HAVE_CUPS

namespace {

// The destinations Qt's print support lists: each instance of a printer ("name/instance"), and
// the printers the print service serves (a printer it only discovered on the network has no
// URI yet and is left out).
template <typename Each>
void forEachDestination(Each each) {
    cups_dest_t* dests = nullptr;
    // cupsGetDests allocates the array, freed by cupsFreeDests below.
    const int count = cupsGetDests(&dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t& d = dests[i];
        QString name = QString::fromLocal8Bit(d.name);
        // An instance is always listed; a base printer only when the service gives it a URI.
        if (d.instance)
            name += u'/' + QString::fromLocal8Bit(d.instance);
        else if (!cupsGetOption("printer-uri-supported", d.num_options, d.options))
            continue;
        each(name, d.is_default != 0);
    }
    cupsFreeDests(count, dests);
}

}  // namespace

QStringList SystemPrinters::deviceNames() const {
    QStringList names;
    forEachDestination([&](const QString& name, bool) { names << name; });
    return names;
}

QString SystemPrinters::defaultDeviceName() const {
    QString standard;
    forEachDestination([&](const QString& name, bool isDefault) {
        // Only the first destination marked default is kept.
        if (isDefault && standard.isEmpty()) standard = name;
    });
    return standard;
}

#else

QStringList SystemPrinters::deviceNames() const {
    return {};
}

QString SystemPrinters::defaultDeviceName() const {
    return {};
}

#endif

}  // namespace kvr
