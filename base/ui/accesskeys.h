#pragma once
// The keyboard of the windows that open over the main window, one rule for all of them.
//
// A child window is a sub-window of the main window's MDI area or a window of its own (a dialog,
// a tool window). Inside a child window, Alt+letter presses the child window's button whose
// access key is that letter, before the main window's menu bar can take the letter for one of
// its menus; a letter that no button of the child window claims still opens its menu. F10 opens
// the first menu of the menu bar from the main window and from its sub-windows. Escape presses
// a child window's CHIUDI or ANNULLA button, unless the widget that has the focus takes Escape
// itself (a cell being edited gives up its edit).
//
// A plain letter never opens a menu, as on the rest of the desktop, where only Alt+letter and
// F10 do. The toolkit would leave the menu bar highlighted, taking letters, after Alt is pressed
// and let go alone, or after a menu is closed with Escape: here Alt alone does nothing, and a
// letter typed while the bar is highlighted ends that state and goes where the focus was.
//
// The main window installs one AccessKeys on the application.

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QKeyEvent;
class QMainWindow;
class QWidget;

namespace kvr {

class AccessKeys : public QObject {
  public:
    // Works for `main` (its menu bar) and every window over it; installs itself on the
    // application and leaves it when deleted.
    explicit AccessKeys(QMainWindow* main);
    ~AccessKeys() override;
    AccessKeys(const AccessKeys&) = delete;
    AccessKeys& operator=(const AccessKeys&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool altLetter(QWidget* focus, QKeyEvent* key, bool press);
    bool openFirstMenu(QWidget* focus);
    bool letterOnMenuBar(QWidget* focus, QKeyEvent* key);
    void armEscape(QWidget* focus);

    QPointer<QMainWindow> main_;
};

// The child window that holds `w`: its MDI sub-window, or its own window when that is not a
// main window. Null for a widget of a main window outside any sub-window.
QWidget* childWindowOf(QWidget* w);

// The enabled, visible button of `window` (not of a window inside it) whose access key is `key`
// (Qt::Key_A...); null when none claims it.
QAbstractButton* buttonWithAccessKey(const QWidget* window, int key);

// The enabled, visible button of `window` captioned CHIUDI or ANNULLA; null when none.
QAbstractButton* closingButton(const QWidget* window);

}  // namespace kvr
