#pragma once
// "Stampa degli ultimi eventi": prints the last N events of the day into which live events are
// being stored (after midnight, the new day), in the event report's layout. The operator types
// N (digits only) and presses OK; N stays for a repeat until the window is closed. The window
// takes its own snapshot of the registry for the names and deletes it when it closes.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/ui/environment.h"
#include "events/lastevents.h"

namespace kvr {

class FrmPrnLastEv : public QDialog {
    Q_OBJECT
  public:
    // Not modal; placed over `parent` (the main window) at a third of the free space.
    explicit FrmPrnLastEv(Environment& env, QWidget* parent = nullptr);
    ~FrmPrnLastEv() override;

    QLabel *lblPrnLast, *lblPrnEv;
    QLineEdit* txtNumEv;
    QPushButton *cmdOk, *cmdAnnulla;

  public slots:
    void txtNumEv_Change();
    void cmdOk_Click();
    void cmdAnnulla_Click();
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QString giorno() const;

    Environment& env_;
    LastEvents content_;
};

}  // namespace kvr
