#pragma once
// The window that downloads the events stored in the unit: the user types the unit's
// password, OK runs the download and the filing on the link (inside the operation frame), and
// the window closes with "Eventi recuperati!" and the number of new events when everything is
// stored. While the events come the bar runs as busy beside their count; while they are filed
// it fills. Until the filing begins CHIUDI reads ANNULLA: it (or Escape, or the close box)
// stops the download, which then stores nothing and says so. A stop, a refused password or a
// connection problem leaves the window open for another try. It deletes itself when it
// closes: hold it in a QPointer.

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

  protected:
    void stopping() override;

  private:
    void finished(const Status& status, const DownloadOutcome& outcome);
    // "Nuovi eventi: n (file giornalieri aggiornati: d)."
    static QString newEvents(const DownloadOutcome& outcome);

    std::shared_ptr<EventStore> store_;
};

}  // namespace kvr
