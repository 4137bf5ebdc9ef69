#pragma once
// The connection-problem window: shown when the presence check lost the unit; looks for it
// again every four seconds until it answers or the user gives up.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "base/ui/ambiente.h"

namespace kvr {

class FrmProbColl : public QDialog {
    Q_OBJECT
  public:
    FrmProbColl(Ambiente& env, QWidget* parent = nullptr);

    QLabel *Label1, *lblProb;
    QPushButton* cmdOk;
    QTimer tmrRicoll;

  public slots:
    void tmrRicoll_Timer();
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

    Ambiente& env_;
    bool done_ = false;
};

}  // namespace kvr
