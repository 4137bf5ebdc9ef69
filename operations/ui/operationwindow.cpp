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
    setEnabled(false);
    bar->setRange(0, steps);
    bar->setValue(0);
    bar->show();
    env_.link.run(
        std::move(job), this,
        [this, bar, done = std::move(done)](Status status) {
            busy_ = false;
            bar->hide();
            setEnabled(true);
            done(status);
        },
        [bar] { bar->setValue(std::min(bar->value() + 1, bar->maximum())); }, std::move(onNote));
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
            Console console(s.conKvr, s.clock, words);
            console.setProgress(s.step);
            return dialogue(console);
        },
        std::move(done));
}

void OperationWindow::showFailure(const Status& status, QProgressBar* bar,
                                       QLineEdit* passwordBox) {
    reportConversationOutcome(env_, this, status);
    if (status.code() != Code::Refused) return;
    bar->setValue(0);
    passwordBox->setFocus();
    passwordBox->selectAll();
}

void OperationWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (placed_) return;
    placed_ = true;
    // Over the centre of the main window, clear of its menu bar.
    if (const QWidget* main = parentWidget()) placeOver(this, main->window(), 2);
}

void OperationWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kvr
