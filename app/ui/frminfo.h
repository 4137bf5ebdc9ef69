#pragma once
// The information window: the product picture and the program's version. OK closes it.

#include "app/ui/overmain.h"

class QFrame;
class QLabel;
class QPushButton;

namespace kvr {

class FrmInfo : public OverMainDialog {
    Q_OBJECT
  public:
    // Over `main`, centred across it and at a quarter of its free height.
    explicit FrmInfo(QWidget* main);

    QFrame* Picture1;
    QLabel* Image1;
    // "KVR220 ", the row "Versione ", then the version.
    QLabel* lblVersione;
    QPushButton* cmdOk;
};

}  // namespace kvr
