#pragma once
// Sets the unit's clock to the PC's date and time.

#include "operations/ui/finestraoperazione.h"

namespace kvr {

class FrmAllData : public FinestraOperazione {
    Q_OBJECT
  public:
    FrmAllData(Ambiente& env, QWidget* parent);

    QLineEdit* txtPassword;
    QPushButton *cmdOk, *cmdChiudi;
    QProgressBar* prgbarAll;

  public slots:
    void cmdOk_Click();
};

}  // namespace kvr
