/*
 * Writes the wire trace. open() appends a header to the file. add() groups bytes into lines, using
 * direction_, port_ and lastMs_ to describe the line still open. TracingPort wraps a BytePort,
 * notes each open, close and settings change, and logs every write and read of the port it wraps.
 * add() takes the mutex, so calls from different threads do not mix their lines.
 */
#include "link/wiretrace.h"

#include <QDateTime>
#include <QMutexLocker>

namespace kvr {

std::shared_ptr<WireTrace> WireTrace::open(const QString& path, Status* status) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<WireTrace> trace(new WireTrace(path));
    if (!trace->file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *status = Status::fileFailure(Code::File, path, trace->file_.errorString());
        return nullptr;
    }
    // The clock starts just before the header is written, so every stamp counts from the header.
    trace->clock_.start();
    const QByteArray header =
        "# KVR220 wire trace started " +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1() +
        "; times: seconds since then (monotonic)\n";
    trace->file_.write(header);
    trace->file_.flush();
    *status = Status::ok();
    return trace;
}

WireTrace::~WireTrace() {
    if (direction_ != 0) file_.write("\n");
}

QByteArray WireTrace::escaped(const QByteArray& bytes) {
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\x1b':
                out += "\\e";
                break;
            default:
                // char may be signed, so bytes above 127 are negative and fall here; uchar gives 0
                // to 255, for example 0xE8 as "\xe8" and 0x07 as "\x07".
                if (c >= 32 && c <= 126)
                    out += c;
                else
                    out += "\\x" + QByteArray::number(uchar(c), 16).rightJustified(2, '0');
        }
    }
    return out;
}

QByteArray WireTrace::stamp(int comPort) const {
    // For example, 2,140,000 ns gives 2140 us, written as "     0.002140 COM1".
    const qint64 us = clock_.nsecsElapsed() / 1000;
    return QByteArray::number(us / 1000000).rightJustified(6, ' ') + '.' +
           QByteArray::number(us % 1000000).rightJustified(6, '0') + " COM" +
           QByteArray::number(comPort);
}

void WireTrace::add(char direction, int comPort, const QByteArray& text) {
    QMutexLocker locked(&mutex_);
    const qint64 now = clock_.elapsed();
    // A note always opens a line of its own. The pause is measured from the previous add: '<' at
    // 500 ms then at 1400 ms share a line, and a further one at 2600 ms starts a new one.
    const bool goOn = direction == direction_ && comPort == port_ && direction != 'N' &&
                      now - lastMs_ <= kPauseMs;
    if (!goOn) {
        if (direction_ != 0) file_.write("\n");
        file_.write(stamp(comPort));
        file_.write(direction == '>' ? " PC>   " : direction == '<' ? " UNIT< " : " ");
    }
    file_.write(text);
    file_.flush();
    direction_ = direction;
    port_ = comPort;
    lastMs_ = now;
}

void WireTrace::sent(int comPort, const QByteArray& bytes, bool secret) {
    if (bytes.isEmpty()) return;
    // Writes one '*' per byte, so the length is kept and escaping is skipped.
    add('>', comPort, secret ? QByteArray(bytes.size(), '*') : escaped(bytes));
}

void WireTrace::received(int comPort, const QByteArray& bytes) {
    if (!bytes.isEmpty()) add('<', comPort, escaped(bytes));
}

void WireTrace::note(int comPort, const QString& text) {
    add('N', comPort, text.toLatin1());
}

Status TracingPort::open(int comPort, const QString& settings) {
    const bool wasOpen = inner_.isOpen();
    const Status s = inner_.open(comPort, settings);
    // A port that was already open is passed through with no note and no change to comPort_.
    if (wasOpen) return s;
    // Set even when opening fails, so the failure note carries the port that was asked for.
    comPort_ = comPort;
    trace_->note(comPort, s ? QStringLiteral("open ") + settings
                            : QStringLiteral("open failed: ") + s.detail());
    return s;
}

void TracingPort::close() {
    if (inner_.isOpen()) trace_->note(comPort_, QStringLiteral("close"));
    inner_.close();
}

Status TracingPort::setSettings(const QString& settings) {
    const Status s = inner_.setSettings(settings);
    if (inner_.isOpen()) trace_->note(comPort_, QStringLiteral("settings ") + settings);
    return s;
}

Status TracingPort::write(const QByteArray& bytes) {
    // Logged before the write, so a write that fails still appears.
    trace_->sent(comPort_, bytes);
    return inner_.write(bytes);
}

Status TracingPort::writeSecret(const QByteArray& bytes) {
    trace_->sent(comPort_, bytes, /*secret=*/true);
    return inner_.writeSecret(bytes);
}

QByteArray TracingPort::read(int max) {
    // An empty read adds nothing, since received() skips it.
    QByteArray bytes = inner_.read(max);
    trace_->received(comPort_, bytes);
    return bytes;
}

}  // namespace kvr
