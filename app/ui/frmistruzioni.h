#pragma once
// The instructions window: the user manual of the program's language ("\Istruzioni\...pdf"),
// shown at 100 % in Qt's PDF viewer, in a window inside the main window that takes its width
// and height less a small margin and whose viewer follows its size. A missing manual is "File
// non trovato", an unreadable one (not a PDF, cut short) is named as damaged; either way the
// window closes again and reports it, so the menu item works again.
//
// Beside the pages, the manual's contents from its outline: a click on a chapter or a section,
// or Return on it, shows it. Above them a search (Ctrl+F; Return or F3 the next hit, Shift+F3
// the one before, each shown and marked, counted as "3 di 12"), the zoom (Ctrl++ and Ctrl+-
// step through the zooms, Ctrl+0 is 100 %), the page at the top, and CHIUDI, which Escape
// presses. PgUp and PgDn scroll a screen, Ctrl+Home and Ctrl+End go to the first and the last
// page, from the pages or from the search box.

#include <QWidget>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QMainWindow;
class QPdfBookmarkModel;
class QPdfDocument;
class QPdfSearchModel;
class QPushButton;
class QTreeView;

namespace kvr {

class ManualView;
struct Environment;

class FrmIstruzioni : public QWidget {
    Q_OBJECT
  public:
    // A window inside `main`'s window area (a window of its own when it has none); call
    // Form_Load() to show it.
    FrmIstruzioni(Environment& env, QMainWindow* main);
    ~FrmIstruzioni() override;

    // Set by the opener before the window is shown, and given back in Chiudi.
    int Istruzioni = 0;
    ManualView* ReadPdf;
    QPdfDocument* documento;

    // The contents pane and its model (the manual's outline).
    QTreeView* contents;
    QPdfBookmarkModel* bookmarks;
    // The search: its box, its buttons, the hit count, and its model.
    QLabel* searchLabel;
    QLineEdit* searchBox;
    QPushButton *previousHit, *nextHit;
    QLabel* hitCount;
    QPdfSearchModel* search;
    // The zoom, the page at the top of the view, and CHIUDI.
    QPushButton *zoomOut, *zoomIn, *actualSize;
    QLabel *zoomLabel, *pageLabel;
    QPushButton* cmdChiudi;

    // Places and shows the window and opens the manual; when it cannot be shown, says why and
    // closes the window again. Returns whether the manual is shown.
    bool Form_Load();

    // The hit shown (from 0), -1 when none.
    int currentHit() const { return hit_; }
    // Shows the hit after the one shown (`step` 1) or before it (-1), going round; the first
    // one from the page in view when none is shown.
    void showHit(int step);
    // Shows the contents entry at `index` of `bookmarks`.
    void showEntry(const QModelIndex& index);
    // One step up (1) or down (-1) the zooms, keeping the place in view; 0 is 100 %.
    void stepZoom(int step);

  signals:
    // The window closed (`istruzioni` is the value of Istruzioni).
    void Chiudi(int istruzioni);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void chiudi();
    void buildControls();
    void setZoom(double factor);
    void searchChanged();
    void hitsChanged();
    void showCount();

    Environment& env_;
    QMainWindow* const main_;
    bool chiusa_ = false;
    int hit_ = -1;
};

}  // namespace kvr
