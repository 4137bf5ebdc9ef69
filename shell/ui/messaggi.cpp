/*
 * Shows message boxes either for real through QMessageBox or from a test's prepared answers,
 * behind the one Messaggi interface. MessaggiQt turns the icon and button choices into a standard
 * box and maps the button pressed back to a Risposta. MessaggiScript logs each call and hands out
 * the next scripted answer. mostraEsitoOperazione picks the message for a unit operation's Status
 * and shows it through whichever Messaggi it gets.
 */
#include "shell/ui/messaggi.h"

#include <QApplication>
#include <QMessageBox>

namespace kvr {

Risposta MessaggiQt::mostra(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) {
    // With no parent the active window is used, so the box still sits over what the user sees.
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(QStringLiteral("KVR220"));
    box.setText(testo);
    switch (icona) {
        case Icona::Nessuna:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icona::Critica:
            box.setIcon(QMessageBox::Critical);
            break;
        case Icona::Esclamazione:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icona::Informazione:
            box.setIcon(QMessageBox::Information);
            break;
        case Icona::Domanda:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (pulsanti) {
        case Pulsanti::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case Pulsanti::RiprovaAnnulla:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            break;
        case Pulsanti::SiNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case Pulsanti::SiNoAnnulla:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Retry:
            return Risposta::Riprova;
        case QMessageBox::Cancel:
            return Risposta::Annulla;
        case QMessageBox::Yes:
            return Risposta::Si;
        case QMessageBox::No:
            return Risposta::No;
        default:
            // Also covers Ok pressed: an Ok-only box answers Ok however it was closed, any other
            // box answers Annulla.
            return pulsanti == Pulsanti::Ok ? Risposta::Ok : Risposta::Annulla;
    }
}

Risposta MessaggiScript::mostra(QWidget*, const QString& testo, Icona icona, Pulsanti pulsanti) {
    mostrati.append({testo, icona, pulsanti});
    // Each call uses up one scripted answer, so {Riprova, Annulla} answers a retry prompt twice;
    // with none left, SiNo gets No and both Annulla sets get Annulla.
    if (!risposte.isEmpty()) return risposte.takeFirst();
    switch (pulsanti) {
        case Pulsanti::Ok:
            return Risposta::Ok;
        case Pulsanti::SiNo:
            return Risposta::No;
        default:
            return Risposta::Annulla;
    }
}

}  // namespace kvr

#include "shell/lingua.h"
#include "shell/status.h"

namespace kvr {

bool mostraEsitoOperazione(Messaggi& messaggi, QWidget* parent, const Status& status) {
    // Ok and Cancelled show nothing; any code other than Refused is reported as a lost connection.
    switch (status.code()) {
        case Code::Ok:
        case Code::Cancelled:
            return false;
        case Code::Refused:
            messaggi.mostra(parent, L(u"Password errata!"), Icona::Esclamazione);
            return true;
        default:
            messaggi.mostra(
                parent,
                L("Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC"),
                Icona::Critica);
            return true;
    }
}

}  // namespace kvr
