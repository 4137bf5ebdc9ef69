#pragma once
// Changes the unit's eight-character console password.

#include "operations/ui/operationwindow.h"

namespace kvr {

class FrmInsPassKvr : public OperationWindow {
    Q_OBJECT
  public:
    FrmInsPassKvr(Environment& env, QWidget* parent);

    QLineEdit *txtPassAtt, *txtPass, *txtConfPass;
    QPushButton *cmdOk, *cmdAnnulla;
    QProgressBar* prgbarPass;

  public slots:
    void cmdOk_Click();
};

}  // namespace kvr
