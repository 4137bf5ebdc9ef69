#pragma once
// The instructions window: the user manual of the program's language ("\Istruzioni\...pdf"),
// shown at 100 % in Qt's PDF viewer, in a window inside the main window that takes its width
// and height less a small margin and whose viewer follows its size. A missing manual is "File
// non trovato", an unreadable one (not a PDF, cut short) is named as damaged; either way the
// window closes again and reports it, so the menu item works again.

#include <QWidget>

class QCloseEvent;
class QMainWindow;
class QPdfDocument;
class QPdfView;

namespace kvr {

struct Environment;

class FrmIstruzioni : public QWidget {
    Q_OBJECT
  public:
    // A window inside `main`'s window area (a window of its own when it has none); call
    // Form_Load() to show it.
    FrmIstruzioni(Environment& env, QMainWindow* main);

    // Set by the opener before the window is shown, and given back in Chiudi.
    int Istruzioni = 0;
    QPdfView* ReadPdf;
    QPdfDocument* documento;

    // Places and shows the window and opens the manual; when it cannot be shown, says why and
    // closes the window again. Returns whether the manual is shown.
    bool Form_Load();

  signals:
    // The window closed (`istruzioni` is the value of Istruzioni).
    void Chiudi(int istruzioni);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void chiudi();

    Environment& env_;
    QMainWindow* const main_;
    bool chiusa_ = false;
};

}  // namespace kvr
