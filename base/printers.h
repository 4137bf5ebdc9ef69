#pragma once
// The printer index routines. The list of installed printers and the program's current printer
// are services of the platform's printing module; the core reaches them through PrinterList so
// that it stays free of GUI code. Indexes keep the system's order of the list, counted from 0.

#include <QString>
#include <QStringList>
#include <memory>

#include "base/reportdevice.h"

namespace kvr {

class PrinterList {
  public:
    virtual ~PrinterList() = default;
    // Device names of the installed printers, in the system's order.
    virtual QStringList deviceNames() const = 0;
    // Device name of the printer the program prints to.
    virtual QString currentDeviceName() const = 0;
    // Starts a document on the printer `deviceName`, to be drawn in the calling thread. Null
    // when it cannot be: NotFound (naming the printer) when no such printer is installed, any
    // other failure as the printer gave it.
    virtual std::unique_ptr<ReportDevice> openPrinter(const QString& deviceName,
                                                      Status* status) const;
};

// -1 when no printer is installed; otherwise the index of the first printer whose device name
// equals the current printer's; the number of installed printers when none matches.
int IndiceStampanteCorrente(const PrinterList& printers);

// Whether index is smaller than the number of installed printers. A negative index passes this
// test too; callers that select a printer check for a negative index themselves.
bool StampanteValida(const PrinterList& printers, int index);

}  // namespace kvr
