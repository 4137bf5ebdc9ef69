/*
 * Offers the same message service as the English-named one, under Italian names. mostra wraps the
 * virtual chiedi in a guard that records the parent as having an open message and holds back
 * deferred deletions up the parent's chain until the answer is back. MessaggiQt::chiedi runs a
 * real QMessageBox; MessaggiScript::chiedi logs and answers from a test's queue. The two helpers
 * turn an operation's status, or a failed write, into a single message.
 */
#include "base/ui/messaggi.h"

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
    // One list for every open message, built on first use; destroyed windows leave null entries.
    static QList<QPointer<QWidget>> sopra;
    return sopra;
}

// Holds back the deferred deletion of a message's parent and of every object holding it while
// the message is open (a nested event loop would otherwise delete them under it), and asks for
// it again when the message has closed.
class RinvioEliminazioni final : public QObject {
  public:
    // A null parent adds a null entry and no filters. Otherwise the filter goes on the parent and
    // on each of its ancestors.
    explicit RinvioEliminazioni(QWidget* parent) : parent_(parent) {
        aperteSopra().append(parent_);
        for (QObject* o = parent; o; o = o->parent()) {
            o->installEventFilter(this);
            osservati_.append(o);
        }
    }
    // One matching entry is removed, so another message open over the same window is still found.
    // A deletion reposted here while an outer message is open is held again by the outer guard's
    // filter.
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

    // Swallows only DeferredDelete and lets other events through. Repeated deleteLater calls on
    // the same object are recorded once and reposted once.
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

// SiNo gives No and Ok gives Ok; RiprovaAnnulla and SiNoAnnulla fall to Annulla.
Risposta rispostaPredefinita(Pulsanti pulsanti) {
    switch (pulsanti) {
        case Pulsanti::Ok:
            return Risposta::Ok;
        case Pulsanti::SiNo:
            return Risposta::No;
        default:
            return Risposta::Annulla;
    }
}

Risposta Messaggi::mostra(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) {
    // With no parent and no active window, the box is shown with no parent.
    QWidget* sopra = parent ? parent : QApplication::activeWindow();
    // The guard outlives chiedi, so held deletions are reposted only once the answer exists.
    const RinvioEliminazioni rinvio(sopra);
    return chiedi(sopra, testo, icona, pulsanti);
}

// A window counts if it is the parent of an open message or one of that parent's ancestors.
bool domandaAperta(const QWidget* w) {
    for (const QPointer<QWidget>& sopra : std::as_const(aperteSopra())) {
        for (const QObject* o = sopra; o; o = o->parent())
            if (o == w) return true;
    }
    return false;
}

Risposta MessaggiQt::chiedi(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) {
    // On the heap: a parent deleted while the box is open takes the box with it.
    const QPointer<QMessageBox> box = new QMessageBox(parent);
    // The box is on the heap behind a QPointer, so its destruction along with a deleted parent is
    // seen after exec.
    box->setWindowTitle(QStringLiteral("KVR220"));
    box->setText(testo);
    switch (icona) {
        case Icona::Nessuna:
            box->setIcon(QMessageBox::NoIcon);
            break;
        case Icona::Critica:
            box->setIcon(QMessageBox::Critical);
            break;
        case Icona::Esclamazione:
            box->setIcon(QMessageBox::Warning);
            break;
        case Icona::Informazione:
            box->setIcon(QMessageBox::Information);
            break;
        case Icona::Domanda:
            box->setIcon(QMessageBox::Question);
            break;
    }
    switch (pulsanti) {
        case Pulsanti::Ok:
            box->setStandardButtons(QMessageBox::Ok);
            break;
        case Pulsanti::RiprovaAnnulla:
            box->setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        case Pulsanti::SiNo:
            box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Pulsanti::SiNoAnnulla:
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
    // Only standard buttons present in the box are recaptioned; the others give a null button.
    for (const auto& [which, caption] : captions) {
        if (QAbstractButton* b = box->button(which)) b->setText(caption);
    }
    // exec runs a nested event loop, so the program's events go on until the box closes.
    const int scelta = box->exec();
    // The box was destroyed with its parent: give the default answer and do not delete it again.
    if (!box) return rispostaPredefinita(pulsanti);
    delete box.data();
    // Ok and any unmatched result go to rispostaPredefinita, which gives Ok only when Ok is the
    // sole button.
    switch (scelta) {
        case QMessageBox::Retry:
            return Risposta::Riprova;
        case QMessageBox::Cancel:
            return Risposta::Annulla;
        case QMessageBox::Yes:
            return Risposta::Si;
        case QMessageBox::No:
            return Risposta::No;
        default:
            return rispostaPredefinita(pulsanti);
    }
}

// The parent is unused. The log is written before mentreAperto runs, so the hook sees the current
// message last. Example: risposte {Si} with two SiNo messages gives Si, then No.
Risposta MessaggiScript::chiedi(QWidget*, const QString& testo, Icona icona, Pulsanti pulsanti) {
    const Mostrato mostrato{testo, icona, pulsanti};
    mostrati.append(mostrato);
    if (mentreAperto) mentreAperto(mostrato);
    if (!risposte.isEmpty()) return risposte.takeFirst();
    return rispostaPredefinita(pulsanti);
}

bool mostraEsitoOperazione(Messaggi& messaggi, QWidget* parent, const Status& status) {
    // Ok and Cancelled are silent and return false; Refused shows the password message; any other
    // code shows the connection message.
    switch (status.code()) {
        case Code::Ok:
        case Code::Cancelled:
            return false;
        case Code::Refused:
            messaggi.mostra(parent, L(u"Password errata!"), Icona::Esclamazione);
            return true;
        default:
            // This connection message never carries a consequence line.
            messaggi.mostra(
                parent,
                L("Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC"),
                Icona::Critica);
            return true;
    }
}

// The icon and the service are chosen here; fileNotWrittenMessage builds the text.
void mostraFileNonScritto(Messaggi& messaggi, QWidget* parent, const QString& path,
                          const QString& seguito) {
    messaggi.mostra(parent, fileNotWrittenMessage(path, seguito), Icona::Critica);
}

}  // namespace kvr
