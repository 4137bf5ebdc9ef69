#pragma once
// SIGTERM and SIGINT (a service being stopped, Ctrl+C) turned into a Qt signal, so that the
// capture ends through its event loop and lets the line being received end first. The handler
// only writes one byte into a socket pair; the rest runs on the thread of the event loop.

#include <QObject>

class QSocketNotifier;

namespace kvr::cli {

class StopSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers for SIGTERM and SIGINT; one object at a time.
    explicit StopSignals(QObject* parent = nullptr);
    // Gives both signals back their default action.
    ~StopSignals() override;

  signals:
    // Once per signal received.
    void stopAsked();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kvr::cli
