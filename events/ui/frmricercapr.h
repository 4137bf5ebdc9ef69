#pragma once
// The small window over the search window while a search or an export runs: what is being done
// (the caption), where it stands (the day searched, the rows written), a progress bar and, for a
// search, ANNULLA. It is not modal and stays until its owner closes it.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace kvr {

class FrmRicercapr : public QDialog {
    Q_OBJECT
  public:
    // A search's window: "Ricerca in corso", "Giorno: " and ANNULLA.
    explicit FrmRicercapr(QWidget* parent = nullptr);

    // Shows the window over `over` (at half of the free width and a third of the free height).
    void showOver(const QWidget* over);
    // Closes the window for good (its close box does nothing).
    void chiudi();

    QLabel* lblGiorno;
    QProgressBar* prgBarRic;
    QPushButton* cmdAnnulla;

  signals:
    // ANNULLA (or Esc, or the close box) while the button is shown.
    void Annulla();

  public slots:
    void cmdAnnulla_Click();

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool closing_ = false;
};

}  // namespace kvr
