#pragma once
// Sets a new line speed in the unit, then (once the user has pressed the unit's RESET key and
// confirmed) on the program's own port and in the settings file.

#include <QRadioButton>

#include "operations/ui/operationwindow.h"

namespace kvr {

class FrmBaud : public OperationWindow {
    Q_OBJECT
  public:
    FrmBaud(Environment& env, QWidget* parent);

    QRadioButton* optBaud[4];  // 1200, 2400, 4800, 9600
    QLineEdit* txtPassword;
    QPushButton *cmdOk, *cmdChiudi;
    QProgressBar* prgbarAll;

    // 1 to 4 for the selected rate; 0 when none is selected.
    int scelta() const;

  public slots:
    void cmdOk_Click();

  private:
    void adoptNewSpeed(int choice);
};

}  // namespace kvr
