/*
 * Turns SIGTERM, SIGINT and SIGHUP into work done outside the handler. The handler stores the
 * signal number, sets the optional forwarded flag and writes one byte into a socket pair. A
 * QSocketNotifier watches the other end on the event loop, reads the byte and emits stopAsked. The
 * handler and the object share namespace-level globals, so only one object can hold the handlers
 * at a time.
 */
#include "cli/stopsignals.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace kvr::cli {

namespace {

// What the handler touches: lock-free atomics and a write(2), all safe inside it.
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

int pipeEnds[2] = {-1, -1};
std::atomic<int> receivedSignal{0};
std::atomic<std::atomic<bool>*> forwardedFlag{nullptr};

void onSignal(int signal) {
    // The write below may change errno under the code the signal interrupted, so errno is put back
    // at the end.
    const int savedErrno = errno;
    receivedSignal.store(signal);
    if (std::atomic<bool>* flag = forwardedFlag.load()) flag->store(true);
    const char byte = 1;
    // The socket does not block: a full one means a stop is pending anyway.
    (void)!::write(pipeEnds[0], &byte, 1);
    errno = savedErrno;
}

void setHandler(int signal, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

}  // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    receivedSignal.store(0);
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(pipeEnds[1], &byte, 1) == 1) emit stopAsked();
    });
    // Handlers are installed only after the socket pair exists; if socketpair fails, the
    // constructor returns early and the signals keep their previous action.
    for (const int signal : kStopSignals) setHandler(signal, onSignal);
}

StopSignals::~StopSignals() {
    for (const int signal : kStopSignals) setHandler(signal, SIG_DFL);
    forwardedFlag.store(nullptr);
    delete notifier_;
    for (int& end : pipeEnds) {
        if (end >= 0) ::close(end);
        end = -1;
    }
}

int StopSignals::received() {
    return receivedSignal.load();
}

void StopSignals::alsoSet(std::atomic<bool>* flag) {
    forwardedFlag.store(flag);
    if (flag && receivedSignal.load() != 0) flag->store(true);
}

}  // namespace kvr::cli
