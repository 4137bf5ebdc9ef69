#pragma once
// "Stampa in corso": the notice shown over a window while one of its reports is produced. It
// stays at least three seconds, and as long as the report takes; it shows how many rows are
// laid out and has a button that stops the report (nothing is printed then).

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace kvr {

class FrmStampaInCorso : public QWidget {
    Q_OBJECT
  public:
    // A small window of its own over `over`: horizontally centred on it, a third of the height
    // difference below its top. Shown at once.
    explicit FrmStampaInCorso(QWidget* over, int rows);

    QLabel* lblStampa;
    QProgressBar* prgStampa;
    QPushButton* cmdAnnulla;
    // Started when the notice shows; the notice closes at its tick at the earliest.
    QTimer tmrStampa;

    void setRowsDone(int rows) { prgStampa->setValue(rows); }
    // The report is over: the notice closes now, or when three seconds have passed since it
    // showed; `now` closes it at once.
    void finito(bool now = false);

  public slots:
    void tmrStampa_Timer();
    void cmdAnnulla_Click();

  signals:
    // The operator stopped the report.
    void annulla();

  private:
    bool reportEnded_ = false;
    bool minimumShown_ = false;
};

}  // namespace kvr
