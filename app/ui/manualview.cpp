/*
 * A multi-page PDF view that works out page geometry itself, from each page's point size, the
 * screen's DPI and the zoom. It uses this to tell which page is in view, to scroll to a point on a
 * page, and to paint the search hit over the rendered pages. Every scroll, zoom or document change
 * ends in pageMaybeChanged, which emits currentPageChanged only when the page differs from the one
 * last reported. Hit rectangles are kept in page points and scaled at paint time, so they stay in
 * place at any zoom.
 */
#include "app/ui/manualview.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfDocument>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>

namespace kvr {

ManualView::ManualView(QWidget* parent) : QPdfView(parent) {
    setPageMode(PageMode::MultiPage);
    setZoomMode(ZoomMode::Custom);
    connect(this, &QPdfView::zoomFactorChanged, this, [this] { pageMaybeChanged(); });
    connect(this, &QPdfView::documentChanged, this, [this] {
        // A new document drops the previous document's hit mark.
        markHit(-1, {});
        pageMaybeChanged();
    });
}

double ManualView::scale() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A point is 1/72 inch, so pixels per point is the logical DPI over 72, times the zoom; with
    // no screen, 96 DPI is assumed. For example, 96 DPI at zoom 1.5 gives 2 pixels per point.
    return (screen ? screen->logicalDotsPerInch() / 72.0 : 96.0 / 72.0) * zoomFactor();
}

QRect ManualView::pageRect(int page) const {
    QPdfDocument* doc = document();
    if (!doc || page < 0 || page >= doc->pageCount()) return {};
    const double s = scale();
    const QMargins margins = documentMargins();
    int width = 0, top = margins.top();
    QSize size;
    // Every page is visited: the widest page sets the content width, and the heights and spacings
    // of the pages before `page` add up to its top.
    for (int p = 0; p < doc->pageCount(); ++p) {
        const QSize pageSize = (doc->pagePointSize(p) * s).toSize();
        width = std::max(width, pageSize.width());
        if (p < page) top += pageSize.height() + pageSpacing();
        if (p == page) size = pageSize;
    }
    width += margins.left() + margins.right();
    // A page is centred in the wider of the content and the viewport. For example, a viewport of
    // 800, content of 700 and a page of 600 give left = (800 - 600) / 2 = 100.
    const int left = (std::max(width, viewport()->width()) - size.width()) / 2;
    return {QPoint(left, top), size};
}

int ManualView::currentPage() const {
    QPdfDocument* doc = document();
    if (!doc || doc->pageCount() < 1) return -1;
    // The page at a third of the way down the viewport counts as current, that is, the first page
    // whose bottom plus the spacing lies below that line.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    for (int p = 0; p < doc->pageCount(); ++p)
        if (y < pageRect(p).bottom() + pageSpacing()) return p;
    return doc->pageCount() - 1;
}

void ManualView::showLocation(int page, const QPointF& location) {
    const QRect r = pageRect(page);
    if (r.isEmpty()) return;
    const double s = scale();
    // A little room above, so that the heading or the hit does not touch the edge.
    verticalScrollBar()->setValue(r.top() + int(location.y() * s) - viewport()->height() / 8);
    const int x = r.left() + int(location.x() * s);
    // The view scrolls sideways only when the point is off screen, and then puts it a quarter of
    // the width from the left.
    if (x < horizontalScrollBar()->value() ||
        x > horizontalScrollBar()->value() + viewport()->width())
        horizontalScrollBar()->setValue(x - viewport()->width() / 4);
    pageMaybeChanged();
}

void ManualView::markHit(int page, const QList<QRectF>& rectangles) {
    // An empty list clears the mark, since paintEvent skips a page of -1.
    hitPage_ = rectangles.isEmpty() ? -1 : page;
    // The text engine may give a rectangle per character: those of one line are marked as one.
    hit_.clear();
    for (const QRectF& r : rectangles) {
        // Each rectangle is compared only with the last one kept: one whose centre is within half
        // its own height of it is joined to it.
        if (!hit_.isEmpty() && qAbs(hit_.last().center().y() - r.center().y()) < r.height() / 2)
            hit_.last() = hit_.last().united(r);
        else
            hit_ << r;
    }
    viewport()->update();
}

void ManualView::goToFirstPage() {
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    pageMaybeChanged();
}

void ManualView::goToLastPage() {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    pageMaybeChanged();
}

void ManualView::paintEvent(QPaintEvent* event) {
    QPdfView::paintEvent(event);
    if (hitPage_ < 0) return;
    const QRect page = pageRect(hitPage_);
    const double s = scale();
    QPainter painter(viewport());
    // After the translation, drawing uses coordinates relative to the page's top-left corner on
    // screen.
    painter.translate(page.topLeft() -
                      QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    // A highlighter's yellow: the black text under it stays readable.
    painter.setPen(QPen(QColor(0xd0, 0x80, 0x00), 1.5));
    painter.setBrush(QColor(0xff, 0xd4, 0x00, 110));
    for (const QRectF& r : hit_)
        painter.drawRect(QRectF(r.topLeft() * s, r.size() * s).adjusted(-2, -1, 2, 1));
}

void ManualView::keyPressEvent(QKeyEvent* event) {
    // Dropping the keypad flag makes the keypad's Home and End act like the main keys, with or
    // without Ctrl.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((modifiers == Qt::NoModifier || modifiers == Qt::ControlModifier) &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
        event->key() == Qt::Key_Home ? goToFirstPage() : goToLastPage();
        return;
    }
    QPdfView::keyPressEvent(event);
}

void ManualView::scrollContentsBy(int dx, int dy) {
    QPdfView::scrollContentsBy(dx, dy);
    // Scrolling by scroll bar, wheel or key all pass through here, so the page label stays
    // current.
    pageMaybeChanged();
}

void ManualView::pageMaybeChanged() {
    const int page = currentPage();
    if (page == lastPage_) return;
    lastPage_ = page;
    emit currentPageChanged(page);
}

}  // namespace kvr
