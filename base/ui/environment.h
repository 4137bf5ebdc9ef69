#pragma once
// What every window of the program works with: the program's folder, the settings in use and
// the key of its databases, the link to the unit and what is known of it, the message service,
// the printers and the PC's clock. The program builds one from the real services and its state;
// the window tests build one over the in-process unit, a virtual clock and scripted answers.
// The services of the layers above are named here only: a window includes what it uses.

#include <QDateTime>
#include <QWidget>
#include <functional>

#include "base/paths.h"
#include "base/printers.h"
#include "base/settings.h"

namespace kvr {

class DbKey;
class Messages;
class UnitLink;
class UnitState;

struct Environment {
    AppPaths paths;
    // The settings in use.
    Impostazioni& imp;
    // The key of every .kvr database.
    const DbKey& key;
    UnitLink& link;
    UnitState& unitState;
    Messages& messages;
    // The installed printers and the one the program prints to.
    PrinterList& printers;
    // The PC's date and time.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    // Where a report is to be saved as PDF: the path as the operator gave it (the suffix is added
    // and a file that exists asked about afterwards), empty when the operator gave up. A save
    // dialog when not given; the tests answer it themselves.
    std::function<QString(QWidget* parent, const QString& suggestedName)> choosePdfFile = nullptr;
};

// Twips (1440 to the inch) to pixels at the screen's resolution.
inline int twips(const QWidget* w, int t) {
    return t * (w ? w->logicalDpiX() : 96) / 1440;
}

// Places `w` over `over`: horizontally at half of the free width, vertically at `fraction` of
// the free height (3 for a third), less `reserve` pixels of that height (a status bar).
inline void placeOver(QWidget* w, const QWidget* over, int fraction, int reserve = 0) {
    const QRect r = over->frameGeometry();
    w->move(r.left() + (r.width() - w->frameGeometry().width()) / 2,
            r.top() + (r.height() - reserve - w->frameGeometry().height()) / fraction);
}

}  // namespace kvr
