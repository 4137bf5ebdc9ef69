#pragma once
// What the program knows of the unit while it runs, shared by the windows: whether it is
// connected, the presence check's timer and countdown, and each live event as it is stored.
// The application owns one and hands it to every window; no window asks the main window.

#include <QObject>
#include <QString>
#include <QTimer>

namespace kvr {

class UnitState : public QObject {
    Q_OBJECT
  public:
    // The presence check's timer ticks once a minute.
    static constexpr int kCheckTickMs = 60000;

    explicit UnitState(QObject* parent = nullptr);

    // The unit is connected ("KVR220: ON").
    bool Collegato() const { return collegato_; }
    void setCollegato(bool on) { collegato_ = on; }

    // The presence check: a tick a minute, counted down from the CHECK setting; the main window
    // handles the tick. An operation stops the timer while it talks to the unit (stopCheck) and
    // gives it back when it ends (resumeCheck).
    QTimer tmrCheck;
    // Minutes left to the next presence check.
    int countdown = 0;
    // Stops the presence check; true when it was running.
    bool stopCheck();
    // Starts the presence check again when `wasRunning`.
    void resumeCheck(bool wasRunning);

    // Reports a live event the unit printed and the program stored, with its user number.
    void eventoRicevuto(const QString& numUte) { emit EventoRicevuto(numUte); }

    // A conversation ended as if the unit were gone (time-out, no answer, a port that failed):
    // the presence check is asked to run now rather than at its next turn, so that the
    // connection state is not left saying "connected". Nothing while not connected.
    void requestCheck() {
        if (collegato_) emit checkRequested();
    }

  signals:
    void EventoRicevuto(const QString& numUte);
    void checkRequested();

  private:
    bool collegato_ = false;
};

}  // namespace kvr
