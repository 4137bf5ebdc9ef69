#pragma once
// Where the event windows (the last events, the search) go: into the main window's MDI area,
// 100 twips from its top and centred; a window already open is brought up instead.

#include <QList>
#include <QStringList>

class QMainWindow;
class QTableView;
class QWidget;

namespace kvr {

// Shows `window`, a child of `main`: when `isNew`, placed in the main window's MDI area (a
// separate window when there is none); otherwise brought up where it is.
void showEventWindow(QMainWindow* main, QWidget* window, bool isNew);

// Closes an event window: inside the MDI area, the frame around it.
void closeEventWindow(QWidget* window);

// Sets up the read-only grid of an event window, its model already set: bold headers, no row
// headers, rows of one height, one cell chosen at a time. Each column is at least `minimum[c]`
// pixels wide, and wider when the screen's font needs more room for its header or for
// `longest[c]`, the longest text it holds; the grid asks for the width of all its columns and
// the height of `visibleRows` rows.
void setUpEventGrid(QTableView* grid, const QStringList& longest, const QList<int>& minimum,
                    int visibleRows);

}  // namespace kvr
