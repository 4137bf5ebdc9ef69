#pragma once
// The window that downloads the events stored in the unit: the user types the unit's
// password, OK runs the download and the filing on the link (inside the operation frame), and
// the window closes with "Eventi recuperati!" when everything is stored. A refused password or
// a connection problem leaves it open for another try. It deletes itself when it closes: hold
// it in a QPointer.

#include <QLabel>
#include <memory>

#include "operations/ui/operationwindow.h"

namespace kvr {

class EventStore;
struct DownloadOutcome;

class FrmRecLast : public OperationWindow {
    Q_OBJECT
  public:
    // `store` is the store of the day's events that live events go to (used on the link's
    // thread).
    FrmRecLast(Environment& env, std::shared_ptr<EventStore> store, QWidget* parent);

    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QPushButton* cmdOk;
    QPushButton* cmdChiudi;
    QProgressBar* prgbarSca;
    QLabel* lblTrasfEv;

  public slots:
    // An empty password box does nothing; otherwise the download runs with its text.
    void cmdOk_Click();
    void cmdChiudi_Click();

  private:
    void finished(const Status& status, const DownloadOutcome& outcome);

    std::shared_ptr<EventStore> store_;
};

}  // namespace kvr
