/*
 * Places event windows in the main window's MDI area, or in a separate window when it has none,
 * and closes them through whatever frame holds them. It also sizes a read-only event grid from
 * font metrics so that every column fits its header and its longest text.
 */
#include "events/ui/eventwindow.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "base/ui/environment.h"

namespace kvr {

void showEventWindow(QMainWindow* main, QWidget* window, bool isNew) {
    // The area is looked up by object name; when it is not found, the window becomes a top-level
    // window instead.
    auto* area = main->findChild<QMdiArea*>(QStringLiteral("mdiArea"));
    if (!isNew) {
        // A window inside the MDI area has a QMdiSubWindow as its parent, so that frame is the one
        // raised.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
            sub->showNormal();
            if (area) area->setActiveSubWindow(sub);
        } else {
            window->showNormal();
            window->raise();
            window->activateWindow();
        }
        return;
    }
    const int top = twips(main, 100);
    if (area) {
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->resize(sub->sizeHint());
        // The window is centred across the main window's width, and its left edge is never
        // negative: a 900-pixel frame in an 800-pixel window gives -50, which is clamped to 0.
        sub->move(std::max(0, (main->width() - sub->width()) / 2), top);
        sub->show();
    } else {
        window->setWindowFlag(Qt::Window);
        // The top-level window is deleted when closed, so the next open() creates a new one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(window->sizeHint());
        const QRect r = main->frameGeometry();
        window->move(r.left() + std::max(0, (r.width() - window->frameGeometry().width()) / 2),
                     r.top() + top);
        window->show();
    }
}

void closeEventWindow(QWidget* window) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        sub->close();
    else
        window->close();
}

void setUpEventGrid(QTableView* grid, const QStringList& longest, const QList<int>& minimum,
                    int visibleRows) {
    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    grid->horizontalHeader()->setFont(bold);
    grid->verticalHeader()->hide();
    // Rows of one height: the view never asks every row for its size.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setWordWrap(false);
    grid->horizontalHeader()->setHighlightSections(false);
    const QFontMetrics cell(grid->font());
    const QFontMetrics header(bold);
    const int margin = 2 * cell.horizontalAdvance(u' ') + 4;
    int width = 0;
    for (int c = 0; c < longest.size(); ++c) {
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // QList::value gives 0 past the end of `minimum`, so an empty list sets no floor.
        const int w = std::max({minimum.value(c), header.horizontalAdvance(title) + margin,
                                cell.horizontalAdvance(longest[c]) + margin});
        grid->setColumnWidth(c, w);
        width += w;
    }
    const int frame = 2 * grid->frameWidth();
    // The frame counts twice, for both sides, and the vertical scroll bar's width is reserved even
    // when no bar is shown.
    grid->setMinimumWidth(width + frame + grid->verticalScrollBar()->sizeHint().width());
    grid->setMinimumHeight(grid->horizontalHeader()->sizeHint().height() + frame +
                           visibleRows * grid->verticalHeader()->defaultSectionSize());
}

}  // namespace kvr
