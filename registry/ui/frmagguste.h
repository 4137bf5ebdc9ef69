#pragma once
// The question of the user update about a name stored in the unit: does it become the user's
// surname? Four answers: yes, no, yes to all, no to all (RitRisp 1, 2, 3, 4). Modal; the close
// box and Escape are refused, so one of the buttons always ends it. It stands centred across
// the screen, at a third of the screen's free height.

#include <QDialog>
#include <QString>

#include "registry/aggiornamento.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QShowEvent;

namespace kvr {

class FrmAggUte : public QDialog {
    Q_OBJECT
  public:
    FrmAggUte(const QString& numUte, const QString& nome, QWidget* parent = nullptr);

    // The answer: 1 yes, 2 no, 3 yes to all, 4 no to all; 0 before one was given.
    int RitRisp() const { return ritRisp_; }

    // Shows the question and waits for the answer.
    static RispostaNome ask(const QString& numUte, const QString& nome, QWidget* parent);

    QLabel* lblMessage;
    QPushButton *cmdSi, *cmdNo, *cmdSiATutti, *cmdNoATutti;

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void risposta(int value);

    int ritRisp_ = 0;
    bool piazzata_ = false;
};

}  // namespace kvr
