#include "link/listing.h"

#include <QFile>

namespace kvr {

namespace {

constexpr int kPromptsAtEnd = 3;
const QByteArray kLineEnd("\r\n");

}  // namespace

Status captureListing(Console& console, const QByteArray& command, QFile& file,
                      ListingCounters& counters,
                      const std::function<void(const QByteArray& line)>& onLine) {
    BytePort& port = console.port();
    Clock& clock = console.clock();
    const ConsoleLimits& limits = console.limits();

    if (Status s = port.write(command); !s) return s;
    ++counters.requests;
    qint64 lastMs = clock.nowMs();
    bool heard = false;
    QByteArray line;
    for (;;) {
        const QByteArray chunk = port.read();
        if (chunk.isEmpty()) {
            if (!port.isOpen()) return Status(Code::Io, QStringLiteral("port closed"));
            const qint64 left = lastMs + limits.listCharMs - clock.nowMs();
            if (left > 0) {
                port.waitForData(int(left));
                continue;
            }
            // A character did not come in time. Once the listing has begun, the unit has
            // stopped: nothing of the capture can be trusted to be complete.
            if (heard) return Status(Code::Timeout, QStringLiteral("listing cut short"));
            // Not a word since the command: it was lost; send it again.
            if (counters.requests > limits.maxResends)
                return Status(Code::Timeout, QStringLiteral("no listing"));
            if (Status s = port.write(command); !s) return s;
            ++counters.requests;
            lastMs = clock.nowMs();
            continue;
        }
        heard = true;
        lastMs = clock.nowMs();
        for (const char c : chunk) {
            if (c == '>') {
                if (++counters.prompts == kPromptsAtEnd) return Status::ok();
            } else {
                counters.prompts = 0;
            }
            if (c >= 32 && c <= 126) {
                line += c;
            } else if (c == '\r') {
                if (file.write(line + kLineEnd) < 0) {
                    counters.fileFault = true;
                    return Status(Code::Io,
                                  file.fileName() + QStringLiteral(": ") + file.errorString());
                }
                if (onLine) onLine(line);
                line.clear();
            }
        }
    }
}

}  // namespace kvr
