#pragma once
// The presence-check settings: whether the program checks by itself that the unit is still
// there, and every how many minutes (1 to 1440). The window reports its answer once, as it
// closes, in ModificaMin: the minutes, 0 for no automatic check, -1 when nothing is to change
// (ANNULLA, Escape, the close box); the main window stores it.

#include "app/ui/overmain.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvr {

struct Environment;

class FrmTempochk : public OverMainDialog {
    Q_OBJECT
  public:
    // Centred across `main`, at a third of its height above its status bar,
    // `statusBarHeight` pixels high.
    FrmTempochk(Environment& env, QWidget* main, int statusBarHeight);

    QCheckBox* chkAutomatico;
    QLabel* lblCheck;
    QLineEdit* txtMinuti;
    QLabel* lblMinuti;
    QPushButton* cmdOk;
    QPushButton* cmdAnnulla;

  signals:
    void ModificaMin(int minuti);

  public slots:
    // The minutes box and its captions are usable exactly when the check is ticked.
    void chkAutomatico_Click();
    // Ticked with no minutes or 0: the 1-to-1440 message and the window stays.
    void cmdOk_Click();
    void cmdAnnulla_Click();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void riporta(int minuti);

    Environment& env_;
    bool riportato_ = false;
};

}  // namespace kvr
