#pragma once
// The progress window of the user update: "Trasferimento Utenti" with the count of users the
// unit has listed so far, then "Elaborazione Utenti" with the count of users processed. It is
// not modal, and only the update closes it (the close box and Escape do nothing).

#include <QDialog>

class QCloseEvent;
class QLabel;

namespace kvr {

class FrmScaTx : public QDialog {
    Q_OBJECT
  public:
    explicit FrmScaTx(QWidget* parent = nullptr);

    QLabel* lblTrasfTx;

    // The capture is complete: the captions of the processing.
    void elaborazione();
    // The update is over: the window closes.
    void termina();

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool finita_ = false;
};

}  // namespace kvr
