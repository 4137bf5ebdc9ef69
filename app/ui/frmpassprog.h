#pragma once
// The program-password prompt. In login mode the main window shows it at start-up while a
// password is set, with its menus disabled; in switch-off mode it asks for the current password
// before the password is switched off. The prompt cannot be dismissed by its close box or by
// Escape: it ends only through OK (with the right password) or ANNULLA, and reports which by
// Chiudi just before it closes. It is not modal, and it deletes itself when it closes: hold it
// in a QPointer.

#include <QDialog>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvr {

struct Environment;

// A password entry box as both password windows use it: characters shown as "*", at most ten
// of them, Latin-1 characters only (the password file holds 8-bit text).
QLineEdit* CasellaPassword(const QString& objectName, QWidget* parent);

class FrmPassProg : public QDialog {
    Q_OBJECT
  public:
    // The results reported by Chiudi.
    enum class Risultato {
        LoginAccettato = 1,
        LoginAbbandonato = 2,
        PasswordDisattivata = 3,
        DisattivazioneAnnullata = 4,
    };
    Q_ENUM(Risultato)

    // `disattivaPW` false: login prompt; true: switch-off prompt.
    FrmPassProg(Environment& env, bool disattivaPW, QWidget* parent = nullptr);

    bool disattivaPW() const { return disattivaPW_; }

  signals:
    void Chiudi(FrmPassProg::Risultato risultato);

  public slots:
    // Checks the typed text against the password file: a wrong password shows "Password
    // errata!" and keeps the prompt open with the text selected for another try; the right one
    // reports LoginAccettato or PasswordDisattivata and closes. A password still in the legacy
    // scrambled form is rewritten in the hashed form on the way.
    void cmdOk_Click();
    // Reports LoginAbbandonato or DisattivazioneAnnullata and closes.
    void cmdAnnulla_Click();
    // Escape: refused, like the close box.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void termina(Risultato risultato);

    Environment& env_;
    const bool disattivaPW_;
    bool terminata_ = false;
    QLabel* lblPass_;
    QLineEdit* txtPass_;
    QPushButton* cmdOk_;
    QPushButton* cmdAnnulla_;
};

}  // namespace kvr
