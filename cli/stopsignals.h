#pragma once
// SIGTERM, SIGINT and SIGHUP (a service being stopped, a cron job's time-out, Ctrl+C, a closed
// terminal) turned into a stop the program sees where it is safe to act on it: a Qt signal, so
// that the capture ends through its event loop and lets the line being received end first; and
// a flag that a long job without an event loop (a search, a report) asks between rows, so that
// it stops, removes its work files and ends as it would after a failure.
//
// The handler only stores the signal's number, sets the flag a job gave it and writes one byte
// into a socket pair - each safe inside a signal handler; everything else runs outside it.

#include <QObject>
#include <atomic>

class QSocketNotifier;

namespace kvr::cli {

class StopSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers for SIGTERM, SIGINT and SIGHUP; one object at a time.
    explicit StopSignals(QObject* parent = nullptr);
    // Gives the signals back their default action.
    ~StopSignals() override;

    // The number of the last stop signal received since the handlers were installed, 0 while
    // none came. Safe on any thread.
    static int received();

    // `flag` is set, too, when a stop signal comes (a job's own stop flag, such as a report's),
    // until another flag is given (null: none) or the object goes. A signal that came before
    // sets it at once.
    void alsoSet(std::atomic<bool>* flag);

  signals:
    // Once per signal received.
    void stopAsked();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kvr::cli
