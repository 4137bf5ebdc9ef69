#pragma once
// The detection form: scans serial ports 1 to 8 at the four speeds for the unit's console
// (on the scan port, not the main one), shows what it found in FrmImpKvr, and reports it to its
// opener when it closes.
//
// ANNULLA (or Escape) asks whether to stop the scan. A question is never left behind what
// replaces it: when the scan ends while the question is open, its result waits for the answer
// (the question stays live, the form enabled); then the unit found is shown, whatever the
// answer, since nothing is left to stop, or the form closes when none was found. Once the scan
// has ended, ANNULLA asks nothing (an Escape pressed just before the end is not turned into a
// question over the result).

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <memory>

#include "base/ui/environment.h"
#include "link/detection.h"

namespace kvr {

class FrmImpKvr;

class FrmConKvr : public QDialog {
    Q_OBJECT
  public:
    // `mode`: FirstRun (no settings of the program's own yet) or FromMenu.
    FrmConKvr(Environment& env, DetectionMode mode, QWidget* parent = nullptr);

    QLabel* lblConnessione;
    QProgressBar* prgFind;
    QPushButton* cmdAnnulla;
    QTimer tmrShow;
    QPointer<FrmImpKvr> objImpKvr;

    // What the scan found; nothing (found() false) until it found the unit.
    const ScanResult& trovato() const { return trovato_; }
    bool scanning() const { return scanning_; }

  public slots:
    void tmrShow_Timer();
    void cmdAnnulla_Click();
    void objImpKvr_Chiudi();

  signals:
    // Raised when the form closes, with what the scan found (found() false: no unit).
    void Chiudi(DetectionMode mode, const ScanResult& trovato);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Shows what the scan found, or closes the form when it found nothing; after the answer
    // when a question is open.
    void showResult();
    void unload();

    Environment& env_;
    DetectionMode mode_;
    ScanResult trovato_;
    bool scanning_ = false;
    bool ended_ = false;
    bool closing_ = false;
    // The scan ended while a question was open over the form.
    bool resultDeferred_ = false;
    // Cleared by the user's cancel; read by the scan on the link's thread.
    std::shared_ptr<std::atomic<bool>> goingOn_ = std::make_shared<std::atomic<bool>>(true);
};

// Shows the connection that was found: port, speed and console language, as text (each value
// can be selected and reached with Tab, and reads as its caption and value).
class FrmImpKvr : public QDialog {
    Q_OBJECT
  public:
    FrmImpKvr(int ImpNumCom, const QString& ImpSettings, int ImpLingua, QWidget* parent = nullptr);

    QLabel *txtCom, *txtBaud, *txtLingua;
    QPushButton* cmdOk;

  signals:
    void Chiudi();

  protected:
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace kvr
