/*
 * Shows message boxes through a service whose public show wraps the virtual ask in a guard object.
 * The guard registers the message's parent in a shared list and holds back deferred deletions of
 * that parent and its ancestors until the answer comes back. QtMessages::ask builds a real
 * QMessageBox with the program's captions and maps its result to an Answer. ScriptedMessages::ask
 * logs each message, runs a test hook and returns queued answers. The last two functions turn a
 * failed operation or a failed write into one message.
 */
#include "base/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/status.h"

namespace kvr {

namespace {

// The windows that messages are open over, one entry per open message.
QList<QPointer<QWidget>>& aperteSopra() {
    // A single list shared by every message, built on first use; an entry becomes null if its
    // window is destroyed while its message is open.
    static QList<QPointer<QWidget>> sopra;
    return sopra;
}

// Holds back the deferred deletion of a message's parent and of every object holding it while
// the message is open (a nested event loop would otherwise delete them under it), and asks for
// it again when the message has closed.
class RinvioEliminazioni final : public QObject {
  public:
    // A null parent is still appended, as a null entry, and the loop installs no filter. Otherwise
    // each object from the parent up through its parents gets this filter.
    explicit RinvioEliminazioni(QWidget* parent) : parent_(parent) {
        aperteSopra().append(parent_);
        for (QObject* o = parent; o; o = o->parent()) {
            o->installEventFilter(this);
            osservati_.append(o);
        }
    }
    // removeOne takes out a single matching entry, so a second message still open over the same
    // window keeps its own entry. With messages nested, a deletion reposted when the inner one
    // closes is caught again by the outer one's filter while the outer stays open.
    ~RinvioEliminazioni() override {
        aperteSopra().removeOne(parent_);
        for (const QPointer<QObject>& o : std::as_const(osservati_))
            if (o) o->removeEventFilter(this);
        // Posted from the caller's level, so carried out once the caller has returned.
        for (const QPointer<QObject>& o : std::as_const(rinviati_))
            if (o) o->deleteLater();
    }
    RinvioEliminazioni(const RinvioEliminazioni&) = delete;
    RinvioEliminazioni& operator=(const RinvioEliminazioni&) = delete;

    // Only DeferredDelete is swallowed; every other event passes through. Each object is recorded
    // once, however often deleteLater is called on it, so the destructor reposts a single
    // deletion.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete) return false;
        if (!rinviati_.contains(watched)) rinviati_.append(watched);
        return true;
    }

  private:
    QPointer<QWidget> parent_;
    QList<QPointer<QObject>> osservati_;
    QList<QPointer<QObject>> rinviati_;
};

}  // namespace

// Ok gives Ok and YesNo gives No; RetryCancel and YesNoCancel fall to Cancel.
Answer defaultAnswer(Buttons buttons) {
    switch (buttons) {
        case Buttons::Ok:
            return Answer::Ok;
        case Buttons::YesNo:
            return Answer::No;
        default:
            return Answer::Cancel;
    }
}

Answer Messages::show(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
    // With no parent and no active window, sopra is null and the box opens without a parent.
    QWidget* sopra = parent ? parent : QApplication::activeWindow();
    // The guard lives until ask returns, so held deletions are reposted only after the answer is
    // known.
    const RinvioEliminazioni rinvio(sopra);
    return ask(sopra, text, icon, buttons);
}

// Walks up from each open message's parent, so a window that holds that parent also counts. A null
// entry ends its inner loop at once.
bool questionOpen(const QWidget* w) {
    for (const QPointer<QWidget>& sopra : std::as_const(aperteSopra())) {
        for (const QObject* o = sopra; o; o = o->parent())
            if (o == w) return true;
    }
    return false;
}

Answer QtMessages::ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) {
    // On the heap: a parent deleted while the box is open takes the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(QStringLiteral("KVR220"));
    box->setText(text);
    switch (icon) {
        case Icon::None:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Critical:
            box->setIcon(QMessageBox::Critical);
            break;
        case Icon::Exclamation:
            box->setIcon(QMessageBox::Warning);
            break;
        case Icon::Information:
            box->setIcon(QMessageBox::Information);
            break;
        case Icon::Question:
            box->setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case Buttons::Ok:
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case Buttons::RetryCancel:
            box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        case Buttons::YesNo:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Buttons::YesNoCancel:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    // The program's own captions, as on its windows' buttons ("&SI" beside the question
    // windows' "&SI"), rather than the toolkit's. Retry keeps the toolkit's translation.
    const std::pair<QMessageBox::StandardButton, QString> captions[] = {
        {QMessageBox::Ok, L(u"&OK")},
        {QMessageBox::Yes, L(u"&SI")},
        {QMessageBox::No, L(u"&NO")},
        {QMessageBox::Cancel, L(u"&ANNULLA")}};
    for (const auto& [which, caption] : captions) {
        // button gives null for a standard button not in the set, so only the buttons shown are
        // recaptioned.
        if (QAbstractButton* b = box->button(which)) b->setText(caption);
    }
    // exec runs a nested event loop, so timers and link events keep running until the box closes.
    const int scelta = box->exec();
    // The box went with its parent: the result is the default answer, and no delete is attempted.
    if (!box) return defaultAnswer(buttons);
    delete box.data();
    // A result matching no case, such as Ok, falls to defaultAnswer; Ok is shown only for
    // Buttons::Ok, where that gives Ok.
    switch (scelta) {
        case QMessageBox::Retry:
            return Answer::Retry;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return defaultAnswer(buttons);
    }
}

// The parent is ignored. The message is logged before the hook runs, so whileOpen can read it as
// the last entry. Example: answers {Retry} and two RetryCancel messages give Retry, then Cancel.
Answer ScriptedMessages::ask(QWidget*, const QString& text, Icon icon, Buttons buttons) {
    const Shown mostrato{text, icon, buttons};
    shown.append(mostrato);
    if (whileOpen) whileOpen(mostrato);
    if (!answers.isEmpty()) return answers.takeFirst();
    return defaultAnswer(buttons);
}

bool showOperationOutcome(Messages& messaggi, QWidget* parent, const Status& status,
                          const QString& consequence) {
    // Ok and Cancelled show nothing and return false; Refused gets the password message; every
    // other code gets the connection message.
    switch (status.code()) {
        case Code::Ok:
        case Code::Cancelled:
            return false;
        case Code::Refused:
            messaggi.show(parent, L(u"Password errata!"), Icon::Exclamation);
            return true;
        default: {
            QString text = L(
                "Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC");
            // The consequence is added after a CRLF, matching the line break inside the message.
            if (!consequence.isEmpty()) text += QStringLiteral("\r\n") + consequence;
            messaggi.show(parent, text, Icon::Critical);
            return true;
        }
    }
}

// Only the icon and the service are chosen here; the text comes whole from fileNotWrittenMessage.
void showFileNotWritten(Messages& messaggi, QWidget* parent, const QString& path,
                          const QString& seguito) {
    messaggi.show(parent, fileNotWrittenMessage(path, seguito), Icon::Critical);
}

}  // namespace kvr
