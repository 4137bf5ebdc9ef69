/*
 * Answers from the responder are queued in pending_, ordered by due time on the virtual clock.
 * read() and waitForData() move the due ones into arrived_. Waiting advances the clock instead of
 * sleeping, so a test runs at full speed.
 */
#include "support/scriptedport.h"

namespace kvr::test {

Status ScriptedPort::open(int comPort, const QString& settings) {
    // `present_` holds one bit per port number, so only ports 0 to 31 can be present.
    if (comPort < 0 || comPort > 31 || !(present_ & (1u << comPort)))
        return Status(Code::Port, QStringLiteral("absent"));
    ++opens_;
    port_ = comPort;
    open_ = true;
    settings_ = settings;
    return Status::ok();
}

Status ScriptedPort::write(const QByteArray& bytes) {
    if (!open_) return Status(Code::Port, QStringLiteral("closed"));
    written_ += bytes;
    const QByteArray reply = responder_(bytes);
    if (!reply.isEmpty()) pending_.append({clock_.nowMs() + replyDelayMs_, reply});
    return Status::ok();
}

void ScriptedPort::collectDue() {
    while (!pending_.isEmpty() && pending_.first().dueMs <= clock_.nowMs())
        arrived_ += pending_.takeFirst().bytes;
}

QByteArray ScriptedPort::read(int max) {
    collectDue();
    // A `max` of 0 or less takes everything that has arrived.
    const QByteArray out = max > 0 ? arrived_.left(max) : arrived_;
    arrived_.remove(0, out.size());
    return out;
}

bool ScriptedPort::waitForData(int ms) {
    collectDue();
    if (!arrived_.isEmpty()) return true;
    const qint64 until = clock_.nowMs() + ms;
    // The clock jumps to whichever comes first: the next reply that is due, or the end of the
    // wait.
    clock_.advanceTo(pending_.isEmpty() ? until : std::min(until, pending_.first().dueMs));
    collectDue();
    return !arrived_.isEmpty();
}

}  // namespace kvr::test
