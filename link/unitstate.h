#pragma once
// What the program knows of the unit while it runs, shared by the windows: whether it is
// connected, and each live event as it is stored. The supervisor of the unit session keeps it
// up to date (operations/unitsupervisor.h); the windows observe it and ask it for a presence
// check. The application owns one and hands it to every window; no window asks the main window.

#include <QObject>
#include <QString>

namespace kvr {

class UnitState : public QObject {
    Q_OBJECT
  public:
    explicit UnitState(QObject* parent = nullptr);

    // The unit is connected ("KVR220: ON").
    bool Collegato() const { return collegato_; }
    void setCollegato(bool on) {
        if (on == collegato_) return;
        collegato_ = on;
        emit collegatoChanged(on);
    }

    // Reports a live event the unit printed and the program stored, with its user number.
    void eventoRicevuto(const QString& numUte) { emit EventoRicevuto(numUte); }

    // A conversation ended as if the unit were gone (time-out, no answer, a port that failed):
    // the presence check is asked to run now rather than at its next turn, so that the
    // connection state is not left saying "connected". Nothing while not connected.
    void requestCheck() {
        if (collegato_) emit checkRequested();
    }

  signals:
    void collegatoChanged(bool on);
    void EventoRicevuto(const QString& numUte);
    void checkRequested();

  private:
    bool collegato_ = false;
};

}  // namespace kvr
