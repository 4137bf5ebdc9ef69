#pragma once
// The new-password window: the user types the program password twice; when both agree it is
// stored (hashed) in the password file and PasswordImpostata is reported, so the main window can
// offer to switch it off. ANNULLA, Escape and the close box leave everything as it was. It is
// not modal, and it deletes itself when it closes: hold it in a QPointer.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace kvr {

struct Environment;

class FrmInsPass : public QDialog {
    Q_OBJECT
  public:
    // Shown over `mainWindow`, centred across it and at a third of its height above the main
    // status bar, `statusBarHeight` pixels high.
    FrmInsPass(Environment& env, QWidget* mainWindow, int statusBarHeight);

  signals:
    // The new password is in the file.
    void PasswordImpostata();

  public slots:
    // Two different texts: the typing-error message, the first box's text selected, nothing
    // written. Otherwise the password file is written anew; when that fails a message names the
    // file and the window stays open, so success is never reported for a password that was not
    // stored.
    void cmdOk_Click();
    void cmdAnnulla_Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ripeti();

    Environment& env_;
    QWidget* const mainWindow_;
    const int statusBarHeight_;
    bool piazzata_ = false;
    QLabel* lblSpiegIns_;
    QLabel* lblPass_;
    QLineEdit* txtPass_;
    QLabel* lblConfPass_;
    QLineEdit* txtConfPass_;
    QPushButton* cmdOk_;
    QPushButton* cmdAnnulla_;
};

}  // namespace kvr
