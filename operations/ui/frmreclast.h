#pragma once
// The window that downloads the events stored in the unit: the user types the unit's
// password, OK runs the download and the filing on the link (the window disabled and the
// presence check stopped meanwhile), and the window closes with "Eventi recuperati!" when
// everything is stored. A refused password or a connection problem leaves it open for another
// try. It is not modal and deletes itself when it closes: hold it in a QPointer.

#include <QDialog>
#include <memory>

class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTimer;

namespace kvr {

struct Ambiente;
class EventStore;
class Status;
struct DownloadOutcome;

class FrmRecLast : public QDialog {
    Q_OBJECT
  public:
    // `store` is the main window's store of the day's events (used on the link's thread);
    // `presenceCheck` is the main window's tmrCheck, stopped while the unit is busy.
    FrmRecLast(Ambiente& env, std::shared_ptr<EventStore> store, QTimer* presenceCheck,
               QWidget* parent);

    QLabel* lblPassword;
    QLineEdit* txtPassword;
    QPushButton* cmdOk;
    QPushButton* cmdChiudi;
    QProgressBar* prgbarSca;
    QLabel* lblTrasfEv;

    // Whether a download is running.
    bool busy() const { return busy_; }

  public slots:
    // An empty password box does nothing; otherwise the download runs with its text.
    void cmdOk_Click();
    void cmdChiudi_Click();

  protected:
    void showEvent(QShowEvent* event) override;
    // Refused while the download runs.
    void closeEvent(QCloseEvent* event) override;

  private:
    void finished(const Status& status, const DownloadOutcome& outcome);

    Ambiente& env_;
    std::shared_ptr<EventStore> store_;
    QTimer* presenceCheck_;
    bool busy_ = false;
    bool checkWasRunning_ = false;
    bool placed_ = false;
};

}  // namespace kvr
