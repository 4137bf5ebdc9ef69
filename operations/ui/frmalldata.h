#pragma once
// Sets the unit's clock to the PC's date and time, which it shows as they run.

#include <QLabel>
#include <QTimer>

#include "operations/ui/operationwindow.h"

namespace kvr {

class FrmAllData : public OperationWindow {
    Q_OBJECT
  public:
    FrmAllData(Environment& env, QWidget* parent);

    QLineEdit* txtPassword;
    QPushButton *cmdOk, *cmdChiudi;
    QProgressBar* prgbarAll;
    // The PC's date and time, refreshed every second by tmrDataOra.
    QLabel* lblDataOra;
    QTimer tmrDataOra;

  public slots:
    void cmdOk_Click();
    void tmrDataOra_Timer();
};

}  // namespace kvr
