#pragma once
// The detection form: scans serial ports 1 to 8 at the four speeds for the unit's console
// (on the scan port, not the main one), shows what it found in FrmImpKvr, and reports port,
// language and settings to the main window when it closes.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>

#include "shell/ui/ambiente.h"

namespace kvr {

class FrmImpKvr;

class FrmConKvr : public QDialog {
    Q_OBJECT
  public:
    // `mode`: 1 on a first run (no settings file), 2 when asked for from the File menu.
    FrmConKvr(Ambiente& env, int mode, QWidget* parent = nullptr);

    QLabel* lblConnessione;
    QProgressBar* prgFind;
    QPushButton* cmdAnnulla;
    QTimer tmrShow;
    QPointer<FrmImpKvr> objImpKvr;

    int port() const { return port_; }
    int language() const { return language_; }
    const QString& settings() const { return settings_; }
    bool scanning() const { return scanning_; }

  public slots:
    void tmrShow_Timer();
    void cmdAnnulla_Click();
    void objImpKvr_Chiudi();

  signals:
    // Raised when the form closes; `settings` is "0" when no unit was found.
    void Chiudi(int mode, int port, int language, const QString& settings);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void unload();

    Ambiente& env_;
    int mode_;
    int port_ = 0;
    int language_ = 0;
    QString settings_ = QStringLiteral("0");
    bool scanning_ = false;
    bool closing_ = false;
    // The scan ended while a question was open over the form.
    bool closeDeferred_ = false;
    // Cleared by the user's cancel; read by the scan on the link's thread.
    std::shared_ptr<std::atomic<bool>> goingOn_ = std::make_shared<std::atomic<bool>>(true);
};

// Shows the connection that was found: port, speed and console language.
class FrmImpKvr : public QDialog {
    Q_OBJECT
  public:
    FrmImpKvr(int ImpNumCom, const QString& ImpSettings, int ImpLingua, QWidget* parent = nullptr);

    QLineEdit *txtCom, *txtBaud, *txtLingua;
    QPushButton* cmdOk;

  signals:
    void Chiudi();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace kvr
