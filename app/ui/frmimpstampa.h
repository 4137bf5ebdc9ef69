#pragma once
// The printer the program prints to, chosen among the system's printers (in the system's
// order). OK writes its index and its name to the settings file and makes it current; ANNULLA,
// Escape and the close box change nothing. With no printer installed the window says so and can
// only be cancelled; when the settings name a printer that is no longer installed it says that too
// and selects the one the program prints to now.

#include "app/ui/overmain.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kvr {

struct Environment;

class FrmImpStampa : public OverMainDialog {
    Q_OBJECT
  public:
    // Over `main`, at a third of its free width and a quarter of its free height.
    FrmImpStampa(Environment& env, QWidget* main);

    QLabel* lblSelStampa;
    QComboBox* cmbStampanti;
    // Says that the settings' printer is no longer installed; hidden otherwise.
    QLabel* lblSostituita;
    QPushButton* cmdOk;
    QPushButton* cmdAnnulla;

  public slots:
    // A settings file that cannot be written is named; the printer in use stays, and so does
    // the window.
    void cmdOk_Click();
    void cmdAnnulla_Click();

  private:
    Environment& env_;
};

}  // namespace kvr
