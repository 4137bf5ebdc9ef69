#pragma once
// What the small windows of the main window's menus share: a window of its own over the main
// window, not modal, deleted when it closes, and placed by its own rule the first time it is
// shown (its frame is known only then); Escape closes it like its close box. And the number box
// of the settings windows.

#include <QDialog>
#include <functional>

class QCloseEvent;
class QLineEdit;
class QShowEvent;

namespace kvr {

class OverMainDialog : public QDialog {
    Q_OBJECT
  public:
    // Where the window goes: from the main window's frame and the size of its own frame.
    using Placement = std::function<QPoint(const QRect& main, const QSize& self)>;
    // The placement most windows over the main window share: centred across it, and at a
    // third of its height less `reserve` pixels (its status bar) from its top.
    static Placement centredOver(int reserve = 0);

  protected:
    OverMainDialog(QWidget* main, const char* objectName, Placement place);
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    QWidget* main() const { return main_; }

  private:
    QWidget* const main_;
    Placement place_;
    bool placed_ = false;
};

// Makes `box` keep, at every change (typed, pasted or set), only what numberBoxText allows: its
// digits, at most `maximum`. The caret stays after the digit it followed.
void keepDigitsUpTo(QLineEdit* box, int maximum);

}  // namespace kvr
