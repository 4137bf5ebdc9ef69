#pragma once
// The printer routines. The list of installed printers and the program's current printer are
// services of the platform's printing module; the core reaches them through PrinterList so that
// it stays free of GUI code. Indexes keep the system's order of the list, counted from 0.
//
// The settings remember the printer by its index in that list (PRN, which other readers of the
// settings file rely on) and by its name beside it (PRNNAME): a printer added or removed moves
// the others in the list, and the name keeps the reports, with names and times in them, on the
// printer that was chosen.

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
    // The system's default printer; empty when the system names none.
    virtual QString defaultDeviceName() const { return {}; }
    // Makes the printer `deviceName` the one the program prints to, installed or not (a
    // printer that is gone is then told when a report is printed). A list that only stands for
    // the system's (a test's) may keep its current printer.
    virtual void setCurrent(const QString& /*deviceName*/) {}
    // Starts a document on the printer `deviceName`, to be drawn in the calling thread. Null
    // when it cannot be: NotFound (naming the printer) when no such printer is installed, any
    // other failure as the printer gave it.
    virtual std::unique_ptr<ReportDevice> openPrinter(const QString& deviceName,
                                                      Status* status) const;
};

// The system's printers as its print service (CUPS) lists them, without Qt's print support,
// which needs widgets: the same destinations in the same order as the window program sees
// them, and the system's default as the current printer. None in a build without CUPS.
// Printing itself is the window program's (openPrinter finds no printer here).
class SystemPrinters final : public PrinterList {
  public:
    QStringList deviceNames() const override;
    QString currentDeviceName() const override { return defaultDeviceName(); }
    QString defaultDeviceName() const override;
};

// -1 when no printer is installed; otherwise the index of the first printer whose device name
// equals the current printer's; the number of installed printers when none matches.
int IndiceStampanteCorrente(const PrinterList& printers);

// Whether index is smaller than the number of installed printers. A negative index passes this
// test too; callers that select a printer check for a negative index themselves.
bool StampanteValida(const PrinterList& printers, int index);

// The printer the settings choose among the installed ones.
struct PrinterChoice {
    // The index the settings are to hold: the named printer's place in the list when it moved
    // there, else the settings' own.
    int index = -1;
    // The printer to print to; empty when the system's default printer stays (no name in the
    // settings, and an index that names no installed printer). A name that is not installed is
    // the settings' printer that was removed: printing tells it is not available.
    QString deviceName;

    bool operator==(const PrinterChoice&) const = default;
};

// The settings' printer: `name` (PRNNAME) when the settings hold one, wherever the list now has
// it; an index (PRN) that disagrees with it is corrected. Without a name (a settings file
// written before names were kept, or on a PC without printers), `index` as before.
PrinterChoice choosePrinter(const QStringList& installed, int index, const QString& name);

// The printer the printer window selects when it opens.
struct PrinterShown {
    // In deviceNames(); -1 when no printer is installed.
    int index = -1;
    // The settings name a printer that is no longer installed, so another one is selected.
    bool replaced = false;
};

// The settings' printer (`printerName` when given, else `indiceStampante`) when it is installed.
// A named printer that is gone gives the system's default, or the first printer when the
// default is not in the list. Without a name: the program's current printer when the index
// names an installed one; when the index names none, that is the system's default (the start
// routine kept it current), or the first printer when the default is not in the list. -1 when
// none is installed.
PrinterShown printerToShow(const PrinterList& printers, int indiceStampante,
                           const QString& printerName = {});

}  // namespace kvr
