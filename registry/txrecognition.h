#pragma once
// The transmitter recognition: the operator presses RICONOSCIMENTO TX and operates a transmitter
// at the unit; the next live event the unit prints names its user. It waits about ten seconds
// (tmrRicOn) and listens to the unit state's live events meanwhile; an event that came before
// the wait began does not count. While it waits it counts the seconds left down, once a second,
// so that the window can tell the operator how long the program still listens.

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>

namespace kvr {

class UnitState;

class TxRecognition : public QObject {
    Q_OBJECT
  public:
    // How long the recognition waits for an event.
    static constexpr int kWaitMs = 9900;
    // The seconds shown when the wait begins.
    static constexpr int kWaitSeconds = (kWaitMs + 999) / 1000;

    explicit TxRecognition(UnitState& unit, QObject* parent = nullptr);

    // Waits for the next event; a wait already running begins anew.
    void start();
    // Ends a wait without a report.
    void cancel();
    bool waiting() const { return tmrRicOn.isActive(); }

    // Ends the wait when it runs out.
    QTimer tmrRicOn;
    // Ticks once a second while the wait runs.
    QTimer tmrCountdown;

  public slots:
    void tmrRicOn_Timer();
    void tmrCountdown_Timer();

  signals:
    // The wait runs, `seconds` of it left (kWaitSeconds as it begins, then one less a second).
    void countdown(int seconds);
    // The first event after start(), with its user number; the wait is over.
    void recognised(const QString& numUte);
    // No event came in time.
    void gaveUp();

  private:
    void eventArrived(const QString& numUte);
    void stop();

    UnitState& unit_;
    QMetaObject::Connection listening_;
    int secondsLeft_ = 0;
};

}  // namespace kvr
