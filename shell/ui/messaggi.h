#pragma once
// Message boxes and questions. Every window shows them through this service, so that tests
// can answer them (Retry, then Cancel...) and read what was shown.

#include <QList>
#include <QString>

class QWidget;

namespace kvr {

enum class Icona { Nessuna, Critica, Esclamazione, Informazione, Domanda };
enum class Pulsanti { Ok, RiprovaAnnulla, SiNo, SiNoAnnulla };
enum class Risposta { Ok, Riprova, Annulla, Si, No };

class Messaggi {
  public:
    virtual ~Messaggi() = default;
    // Shows `testo` over `parent` and waits for the answer.
    virtual Risposta mostra(QWidget* parent, const QString& testo, Icona icona,
                            Pulsanti pulsanti = Pulsanti::Ok) = 0;
};

// The real message boxes.
class MessaggiQt final : public Messaggi {
  public:
    Risposta mostra(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) override;
};

// Answers prepared by a test, and a log of what was shown.
class MessaggiScript final : public Messaggi {
  public:
    struct Mostrato {
        QString testo;
        Icona icona;
        Pulsanti pulsanti;
    };
    // The answers to give, in order; when none is left the default answer of the buttons
    // (Ok, Annulla, No) is given.
    QList<Risposta> risposte;
    QList<Mostrato> mostrati;

    Risposta mostra(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) override;
    QString ultimo() const { return mostrati.isEmpty() ? QString() : mostrati.last().testo; }
};

}  // namespace kvr

namespace kvr {

class Status;

// The message of a unit operation that ended badly: the connection message (critical icon)
// when the unit stopped answering, "Password errata!" (exclamation icon) when it refused the
// password. Nothing for a cancelled operation. Returns whether a message was shown.
bool mostraEsitoOperazione(Messaggi& messaggi, QWidget* parent, const Status& status);

}  // namespace kvr
