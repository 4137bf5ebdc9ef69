#pragma once
// The page view of the instructions window: Qt's PDF view, pages one below the other at a zoom
// of the window's choosing, that can also show a place of a page at the top of the view (a
// heading of the contents, a search hit), mark the hit found, and go to the first and the last
// page with Home and End (Ctrl or not); PgUp and PgDn scroll a screen, as in any scroll area.
//
// Qt's view (6.4) neither scrolls to a place inside a page nor marks text, so this class works
// out where it draws each page the way the view does: pages at their point size times the
// screen's logical dots per point and the zoom, below each other with the view's margins and
// page spacing, each centred across the wider of the document and the viewport.

#include <QList>
#include <QPdfView>
#include <QRectF>

namespace kvr {

class ManualView : public QPdfView {
    Q_OBJECT
  public:
    explicit ManualView(QWidget* parent = nullptr);

    // Where `page` (from 0) is drawn, in the coordinates of the whole document (the scroll
    // bars' values are its top left corner in view).
    QRect pageRect(int page) const;
    // The page at the top of the view (the one that holds its upper third).
    int currentPage() const;
    // Shows `location` (points from the top left corner of `page`) a little below the view's
    // top.
    void showLocation(int page, const QPointF& location);
    // Marks `rectangles` (points on `page`) as the search hit found, one rectangle a line; an
    // empty list marks none.
    void markHit(int page, const QList<QRectF>& rectangles);
    const QList<QRectF>& markedHit() const { return hit_; }

    void goToFirstPage();
    void goToLastPage();

  signals:
    // The page at the top of the view changed (scrolling, zoom, a jump).
    void currentPageChanged(int page);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    // Points to the view's pixels at the current zoom.
    double scale() const;
    void pageMaybeChanged();

    int hitPage_ = -1;
    QList<QRectF> hit_;
    int lastPage_ = -1;
};

}  // namespace kvr
