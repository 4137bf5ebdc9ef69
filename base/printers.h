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
    // Makes the printer at `index` of deviceNames() the one the program prints to. A list that
    // only stands for the system's (a test's) may keep its current printer.
    virtual void setCurrent(int /*index*/) {}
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

// The printer the printer window selects when it opens.
struct PrinterShown {
    // In deviceNames(); -1 when no printer is installed.
    int index = -1;
    // The settings name a printer that is no longer installed (the list is shorter than the
    // index), so another one is selected.
    bool replaced = false;
};

// The program's current printer; when the settings' index names no installed printer, that is
// the system's default (the start routine kept it current), or the first printer when the
// default is not in the list; -1 when none is installed.
PrinterShown printerToShow(const PrinterList& printers, int indiceStampante);

}  // namespace kvr
