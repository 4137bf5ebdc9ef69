#pragma once
// The connection-problem window: shown when the presence check lost the unit, while the unit's
// supervisor looks for it again; closes by itself when the unit answers, or when the user gives
// up.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "base/ui/environment.h"

namespace kvr {

class FrmProbColl : public QDialog {
    Q_OBJECT
  public:
    FrmProbColl(Environment& env, QWidget* parent = nullptr);

    QLabel *Label1, *lblProb;
    QPushButton* cmdOk;

  public slots:
    void cmdOk_Click();
    // Escape: the user closes the window, as with OK.
    void reject() override;

  signals:
    // True: the unit answers again; false: the user closed the window (OK, Escape or the close
    // box). Raised once, before the window closes.
    void OKRicoll(bool ricollegato);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void report(bool ricollegato);
    void finish(bool ricollegato);

    Environment& env_;
    bool done_ = false;
};

}  // namespace kvr
