#pragma once
// Message boxes and questions. Every window shows them through this service, so that tests
// can answer them (Retry, then Cancel...) and read what was shown.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kvr {

enum class Icona { Nessuna, Critica, Esclamazione, Informazione, Domanda };
enum class Pulsanti { Ok, RiprovaAnnulla, SiNo, SiNoAnnulla };
enum class Risposta { Ok, Riprova, Annulla, Si, No };

// The answer of a message closed without a choice: Ok, Annulla or No.
Risposta rispostaPredefinita(Pulsanti pulsanti);

class Messaggi {
  public:
    virtual ~Messaggi() = default;
    // Shows `testo` over `parent` (the active window when null) and waits for the answer.
    // While it waits, events go on (the link reports, timers tick), but neither `parent` nor a
    // window holding it is removed by a deferred deletion (deleteLater, a window that deletes
    // itself when it closes): such a deletion is carried out once the answer is given, so the
    // caller always returns into a live window. A parent deleted outright meanwhile ends the
    // question with the default answer.
    Risposta mostra(QWidget* parent, const QString& testo, Icona icona,
                    Pulsanti pulsanti = Pulsanti::Ok);

  protected:
    virtual Risposta chiedi(QWidget* parent, const QString& testo, Icona icona,
                            Pulsanti pulsanti) = 0;
};

// Whether a message of the service is open over `w` or over a window that `w` holds.
bool domandaAperta(const QWidget* w);

// The real message boxes.
class MessaggiQt final : public Messaggi {
  protected:
    Risposta chiedi(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) override;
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
    // Runs while each message is open, before it is answered: what the program does meanwhile
    // (a scan that ends, a timer that ticks).
    std::function<void(const Mostrato&)> mentreAperto;

    QString ultimo() const { return mostrati.isEmpty() ? QString() : mostrati.last().testo; }

  protected:
    Risposta chiedi(QWidget* parent, const QString& testo, Icona icona, Pulsanti pulsanti) override;
};

}  // namespace kvr

namespace kvr {

class Status;

// The message of a unit operation that ended badly: the connection message (critical icon)
// when the unit stopped answering, "Password errata!" (exclamation icon) when it refused the
// password. Nothing for a cancelled operation. Returns whether a message was shown.
bool mostraEsitoOperazione(Messaggi& messaggi, QWidget* parent, const Status& status);

// The message of a file that could not be written (critical icon): the file named on a line of
// its own, then `seguito`, what this means for the user, when given.
void mostraFileNonScritto(Messaggi& messaggi, QWidget* parent, const QString& path,
                          const QString& seguito = {});

}  // namespace kvr
