/*
 * Builds the parts shared by the operation windows and runs one link job at a time inside the
 * operation frame. runJob sets busy_, makes a stop flag shared with the job through the session's
 * stopRequested, turns the frame on and shows the bar; the link's done callback undoes all of that
 * before the window's own done runs. frame either disables the whole window or, once letStopWith
 * has named a button, disables every other direct child control and keeps its earlier state to
 * give back. Escape and the close box both reach askStop while busy, so neither closes a running
 * window.
 */
#include "operations/ui/operationwindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "base/lingua.h"
#include "base/ui/environment.h"
#include "base/ui/forms.h"
#include "base/ui/messages.h"
#include "link/ui/conversationoutcome.h"

namespace kvr {

OperationWindow::OperationWindow(Environment& env, QWidget* parent, const char* name,
                                       const QString& title)
    : QDialog(parent), env_(env) {
    setObjectName(QString::fromLatin1(name));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(title);
}

QLineEdit* OperationWindow::casellaPassword(const char* name, int maxLength) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(maxLength);
    // The password goes to the unit as typed keys, one byte each.
    box->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[\\x{0020}-\\x{00FF}]*")), box));
    return box;
}

QProgressBar* OperationWindow::barra(const char* name, int steps) {
    auto* bar = new QProgressBar(this);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, steps);
    bar->setValue(0);
    // Shown with its percentage, so that it never passes for an empty text box.
    bar->setTextVisible(true);
    bar->setAccessibleName(L(u"Avanzamento"));
    QSizePolicy policy = bar->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    bar->setSizePolicy(policy);
    bar->hide();
    return bar;
}

QLabel* OperationWindow::explanation(const QString& text) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("lblSpiegazione"));
    label->setWordWrap(true);
    // Wide enough for a line of a few words, whatever the fields below need.
    label->setMinimumWidth(twips(this, 4800));
    return label;
}

QList<QLabel*> OperationWindow::layOut(QLabel* explanation,
                                           const QList<QPair<QString, QWidget*>>& fields,
                                           const QList<QWidget*>& extra,
                                           const QList<QWidget*>& buttons) {
    return layOutWindow(this, {explanation}, fields, extra, buttons);
}

void OperationWindow::runJob(QProgressBar* bar, int steps, LinkJob job,
                                std::function<void(Status)> done,
                                std::function<void(const QString&)> onNote) {
    busy_ = true;
    // The job's lambda holds its own copy of the flag, so stop_.reset() at the end only drops the
    // window's copy while the link's thread can still read it.
    auto stop = std::make_shared<std::atomic<bool>>(false);
    stop_ = stop;
    frame(true);
    bar->setRange(0, steps);
    bar->setValue(0);
    bar->show();
    env_.link.run(
        [job = std::move(job), stop](LinkSession& s) {
            s.stopRequested = [stop] { return stop->load(); };
            return job(s);
        },
        this,
        [this, bar, done = std::move(done)](Status status) {
            // The frame is undone before done runs, so done can close the window (busy_ is already
            // false, so closeEvent lets it) or start another job.
            busy_ = false;
            stop_.reset();
            bar->hide();
            frame(false);
            done(status);
        },
        [bar] { bar->setValue(std::min(bar->value() + 1, bar->maximum())); },
        [this, onNote = std::move(onNote)](const QString& text) {
            // A count that was on its way when the operator stopped does not hide that.
            if (stopAsked()) return;
            // The window's own handler sees the text before noted is emitted.
            if (onNote) onNote(text);
            emit noted(text);
        });
}

void OperationWindow::letStopWith(QPushButton* button) {
    stopButton_ = button;
}

void OperationWindow::frame(bool on) {
    if (!stopButton_) {
        setEnabled(!on);
        return;
    }
    if (on) {
        // The texts and the bar stay readable; every control but the stop button rests.
        frozen_.clear();
        // Only direct children: widgets inside a container follow the container's state. Labels
        // and bars are skipped so that the texts and the progress stay readable.
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w == stopButton_ || qobject_cast<QLabel*>(w) || qobject_cast<QProgressBar*>(w))
                continue;
            // The earlier state is kept so that a control that was already off, such as an OK
            // button disabled while the unit is not connected, stays off when the frame ends.
            frozen_.append({w, w->isEnabled()});
            w->setEnabled(false);
        }
        // The caption is saved so that "&CHIUDI" comes back after "&ANNULLA".
        stopButtonCaption_ = stopButton_->text();
        stopButton_->setText(L(u"&ANNULLA"));
        stopButton_->setEnabled(true);
        stopButton_->setFocus();
        return;
    }
    // Entries whose widget was deleted meanwhile are null in their QPointer and are skipped.
    for (const auto& [w, enabled] : std::as_const(frozen_))
        if (w) w->setEnabled(enabled);
    frozen_.clear();
    stopButton_->setText(stopButtonCaption_);
    // Enabled again because askStop or stopNoLonger may have disabled it during the job.
    stopButton_->setEnabled(true);
}

void OperationWindow::stopNoLonger() {
    // Outside a job this does nothing; frame(false) re-enables the button at the job's end.
    if (busy_ && stopButton_) stopButton_->setEnabled(false);
}

void OperationWindow::askStop() {
    // A disabled stop button means the stop was already asked or the job is past stopNoLonger, so
    // a second Escape or close does nothing; a window without a stop button cannot stop its job.
    if (!busy_ || !stop_ || !stopButton_ || !stopButton_->isEnabled()) return;
    stop_->store(true);
    stopButton_->setEnabled(false);
    stopping();
}

void OperationWindow::reject() {
    if (busy_) {
        askStop();
        return;
    }
    QDialog::reject();
}

bool OperationWindow::passwordGiven(QLineEdit* box) {
    if (!box->text().isEmpty()) return true;
    env_.messages.show(this, L(u"Inserire la password!"), Icon::Information);
    box->setFocus();
    return false;
}

void OperationWindow::runDialogue(QProgressBar* bar, int steps,
                                 std::function<Status(Console&)> dialogue,
                                 std::function<void(Status)> done) {
    // The words are read here, on the windows' thread, where the language can change.
    runJob(
        bar, steps,
        [words = ConsoleWords::from(Lingua()), dialogue = std::move(dialogue)](LinkSession& s) {
            // The console is built on the link's thread from the session's port and clock; only
            // the words come from the windows' thread.
            Console console(s.conKvr, s.clock, words);
            console.setProgress(s.step);
            return dialogue(console);
        },
        std::move(done));
}

void OperationWindow::showFailure(const Status& status, QProgressBar* bar, QLineEdit* passwordBox,
                                  const QString& consequence) {
    reportConversationOutcome(env_, this, status, consequence);
    // Only a refused password resets the bar and selects the box; any other failure leaves them as
    // they are.
    if (status.code() != Code::Refused) return;
    bar->setValue(0);
    passwordBox->setFocus();
    passwordBox->selectAll();
}

void OperationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // placed_ keeps a window that is hidden and shown again where the user left it.
    if (placed_) return;
    placed_ = true;
    // Over the centre of the main window, clear of its menu bar.
    if (const QWidget* main = parentWidget()) placeOver(this, main->window(), 2);
}

void OperationWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        askStop();
        // Ignoring the event keeps the window open; it may be closed once the job's done has run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kvr
