#pragma once
// The program password as the main window offers it: at start, when one is set, its prompt
// (FrmPassProg) holds the menus until it is given, and giving up closes the program; the
// Strumenti item sets one (FrmInsPass) or switches it off (FrmPassProg again), its caption
// saying which it will do. One password window at a time.

#include <QAction>
#include <QObject>
#include <QPointer>

#include "app/ui/frminspass.h"
#include "app/ui/frmpassprog.h"
#include "base/ui/environment.h"

namespace kvr {

class ProgramPassword : public QObject {
    Q_OBJECT
  public:
    // `item` is the menu item; the windows open over `main`, clear of its status bar's height.
    ProgramPassword(Environment& env, QWidget* main, QAction* item, int statusBarHeight);

    // At start: reads the password file and, when a password is set, shows its prompt. False
    // when the file cannot be read (said here): the program cannot go on.
    bool atStart();
    // A password is set (as far as the password file said, or this program made it so).
    bool isSet() const { return set_; }
    // A prompt at start waits for the password.
    bool awaitingLogin() const { return awaitingLogin_; }
    // The item's caption in the language now loaded.
    void retranslate();

    // The item: sets a password, or switches it off.
    void itemClicked();
    // The prompt closed with `result`.
    void promptClosed(FrmPassProg::Risultato result);

    QPointer<FrmPassProg> prompt;
    QPointer<FrmInsPass> setter;

  signals:
    // The login at start was given (the menus can be used).
    void loggedIn();
    // The login at start was given up: the program closes.
    void loginAbandoned();

  private:
    void setShown(bool set);
    void showPrompt(bool switchOff);

    Environment& env_;
    QWidget* main_;
    QAction* item_;
    int statusBarHeight_;
    bool set_ = false;
    bool awaitingLogin_ = false;
};

}  // namespace kvr
