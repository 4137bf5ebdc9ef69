#pragma once
// Message boxes and questions. Every window shows them through this service, so that tests
// can answer them (Retry, then Cancel...) and read what was shown.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kvr {

enum class Icon { None, Critical, Exclamation, Information, Question };
enum class Buttons { Ok, RetryCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Retry, Cancel, Yes, No };

// The answer of a message closed without a choice: Ok, Annulla or No.
Answer defaultAnswer(Buttons buttons);

class Messages {
  public:
    virtual ~Messages() = default;
    // Shows `text` over `parent` (the active window when null) and waits for the answer.
    // While it waits, events go on (the link reports, timers tick), but neither `parent` nor a
    // window holding it is removed by a deferred deletion (deleteLater, a window that deletes
    // itself when it closes): such a deletion is carried out once the answer is given, so the
    // caller always returns into a live window. A parent deleted outright meanwhile ends the
    // question with the default answer.
    Answer show(QWidget* parent, const QString& text, Icon icon,
                    Buttons buttons = Buttons::Ok);

  protected:
    virtual Answer ask(QWidget* parent, const QString& text, Icon icon,
                            Buttons buttons) = 0;
};

// Whether a message of the service is open over `w` or over a window that `w` holds.
bool questionOpen(const QWidget* w);

// The real message boxes.
class QtMessages final : public Messages {
  protected:
    Answer ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override;
};

// Answers prepared by a test, and a log of what was shown.
class ScriptedMessages final : public Messages {
  public:
    struct Shown {
        QString text;
        Icon icon;
        Buttons buttons;
    };
    // The answers to give, in order; when none is left the default answer of the buttons
    // (Ok, Annulla, No) is given.
    QList<Answer> answers;
    QList<Shown> shown;
    // Runs while each message is open, before it is answered: what the program does meanwhile
    // (a scan that ends, a timer that ticks).
    std::function<void(const Shown&)> whileOpen;

    QString last() const { return shown.isEmpty() ? QString() : shown.last().text; }

  protected:
    Answer ask(QWidget* parent, const QString& text, Icon icon, Buttons buttons) override;
};

}  // namespace kvr

namespace kvr {

class Status;

// The message of a unit operation that ended badly: the connection message (critical icon)
// when the unit stopped answering, "Password errata!" (exclamation icon) when it refused the
// password. Nothing for a cancelled operation. `consequence`, when given, follows the
// connection message on a line of its own: what the failure left (nothing stored, say).
// Returns whether a message was shown.
bool showOperationOutcome(Messages& messaggi, QWidget* parent, const Status& status,
                          const QString& consequence = {});

// The message of a file that could not be written (critical icon): the file named on a line of
// its own, then `seguito`, what this means for the user, when given.
void showFileNotWritten(Messages& messaggi, QWidget* parent, const QString& path,
                          const QString& seguito = {});

}  // namespace kvr
