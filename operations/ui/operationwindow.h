#pragma once
// A window that runs one unit operation: it says what the operation will do, asks for the
// unit's password, runs the dialogue on the link and follows it with a progress bar, which is
// shown only while the dialogue runs (its place is kept, so the window does not change size).
// While the dialogue runs (the operation frame) the window is disabled and cannot be closed
// (and the presence check waits for the link by itself); all of it is undone on every end.
// A window whose operation may take long names a stop button (letStopWith): while its job
// runs, only that button is usable, it reads ANNULLA, and it, Escape and the close box ask the
// job to stop. It opens over the centre of the main window, so that its messages stand there
// too. Not modal; deletes itself when closed.

#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <functional>
#include <memory>

#include "link/console.h"
#include "link/unitlink.h"
#include "link/unitstate.h"

class QLabel;

namespace kvr {

struct Environment;

class OperationWindow : public QDialog {
    Q_OBJECT
  public:
    bool busy() const { return busy_; }
    // The operator asked the running job to stop.
    bool stopAsked() const { return stop_ && stop_->load(); }

  public slots:
    // Escape: closes the window; while a job runs, asks it to stop (when it may be stopped).
    void reject() override;

  signals:
    // The running job reported a counter text (after the window has shown it).
    void noted(const QString& text);

  protected:
    OperationWindow(Environment& env, QWidget* parent, const char* name, const QString& title);

    // A password box of at most `maxLength` characters, each one byte for the unit.
    QLineEdit* casellaPassword(const char* name, int maxLength);
    // The progress bar ("Avanzamento" to a screen reader), hidden until a dialogue runs.
    QProgressBar* barra(const char* name, int steps);
    // The text at the top of the window that says what the operation does.
    QLabel* explanation(const QString& text);
    // Lays out the explanation, the rows of labelled fields, then the extra widgets, then the
    // buttons; returns the labels made, in order.
    QList<QLabel*> layOut(QLabel* explanation, const QList<QPair<QString, QWidget*>>& fields,
                           const QList<QWidget*>& extra, const QList<QWidget*>& buttons);

    // False, after "Inserire la password!" and with the focus in `box`, when `box` is empty.
    bool passwordGiven(QLineEdit* box);
    // Runs `dialogue` on a console in the interface's language over the main port, inside the
    // operation frame (the console's progress steps move the bar).
    void runDialogue(QProgressBar* bar, int steps, std::function<Status(Console&)> dialogue,
                 std::function<void(Status)> done);

    // Runs `job` inside the operation frame; the bar goes from 0 to `steps`. `done` runs on
    // this window's thread after the frame is undone.
    void runJob(QProgressBar* bar, int steps, LinkJob job, std::function<void(Status)> done,
                std::function<void(const QString&)> onNote = {});

    // Makes `button` (the window's CHIUDI) the way to stop a running job: while a job runs it
    // reads ANNULLA and is the only control enabled; it, Escape and the close box ask the job
    // to stop, once (the session's stopRequested), and stopping() is called.
    void letStopWith(QPushButton* button);
    // The running job is past the point where it can stop: the stop button is disabled.
    void stopNoLonger();
    // The operator has just asked the running job to stop.
    virtual void stopping() {}

    // After a failed operation: its message (with `consequence` after the connection message);
    // after a refused password the bar goes back to 0 and the password box is selected for
    // another try.
    void showFailure(const Status& status, QProgressBar* bar, QLineEdit* passwordBox,
                     const QString& consequence = {});

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    Environment& env_;

  private:
    // The operation frame on (true) or off: the window disabled, or, with a stop button,
    // every control but that button (the state of each is given back afterwards).
    void frame(bool on);
    void askStop();

    bool busy_ = false;
    bool placed_ = false;
    QPointer<QPushButton> stopButton_;
    QString stopButtonCaption_;
    QList<QPair<QPointer<QWidget>, bool>> frozen_;
    // The running job's stop request, shared with the job on the link's thread.
    std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace kvr
