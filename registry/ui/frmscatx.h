#pragma once
// The progress window of the user update: "Trasferimento Utenti" with the count of users the
// unit has listed so far and a bar that runs as busy while they come (how many there are is
// known only at the end of the list), then "Elaborazione Utenti" with the count of users
// processed and a bar that fills. It is not modal, and only the update closes it. While the
// users are transferred, ANNULLA, Escape and the close box ask the update to stop (annulla);
// from the processing on they do nothing.

#include <QDialog>

class QCloseEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace kvr {

class FrmScaTx : public QDialog {
    Q_OBJECT
  public:
    explicit FrmScaTx(QWidget* parent = nullptr);

    QLabel* lblTrasfTx;
    QProgressBar* prgTrasfTx;
    QPushButton* cmdAnnulla;

    // One more user listed: its count, the bar running as busy.
    void trasferimento(const QString& text);
    // The capture is complete: the captions of the processing, the bar from 0 to `users`;
    // the update can no longer be stopped.
    void elaborazione(int users);
    // `n` users processed: the counter text, the bar at `n`.
    void elaborato(int n, const QString& text);
    // The update is over: the window closes.
    void termina();
    // The operator asked to stop: the update is told once.
    bool annullata() const { return annullata_; }

  public slots:
    void cmdAnnulla_Click();
    void reject() override;

  signals:
    // The operator asked the update to stop.
    void annulla();
    // A counter text was shown (one more user listed or processed).
    void noted(const QString& text);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool finita_ = false;
    bool annullata_ = false;
};

}  // namespace kvr
