#pragma once
// Changes the unit's eight-character console password.

#include "operations/ui/finestraoperazione.h"

namespace kvr {

class FrmInsPassKvr : public FinestraOperazione {
    Q_OBJECT
  public:
    FrmInsPassKvr(Ambiente& env, QWidget* parent);

    QLineEdit *txtPassAtt, *txtPass, *txtConfPass;
    QPushButton *cmdOk, *cmdAnnulla;
    QProgressBar* prgbarPass;

  public slots:
    void cmdOk_Click();
};

}  // namespace kvr
