#pragma once
// The number of today's events shown (1 to 1000). OK writes it to the settings file and takes
// it into use, for the next today's-events window; ANNULLA, Escape and the close box change
// nothing.

#include "app/ui/overmain.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kvr {

struct Environment;

class FrmNumEvOd : public OverMainDialog {
    Q_OBJECT
  public:
    // Over `main`, 300 twips below its top, at a third of its free width.
    FrmNumEvOd(Environment& env, QWidget* main);

    QLabel* lblNumEv;
    QLineEdit* txtNumEv;
    QPushButton* cmdOk;
    QPushButton* cmdAnnulla;

  public slots:
    // 0 or nothing: the 1-to-1000 message. A settings file that cannot be written is named, the
    // number in use stays, and so does the window.
    void cmdOk_Click();
    void cmdAnnulla_Click();

  private:
    Environment& env_;
};

}  // namespace kvr
