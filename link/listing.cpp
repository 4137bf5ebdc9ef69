#include "link/listing.h"

#include <QFile>

namespace kvr {

namespace {

constexpr int kPromptsAtEnd = 3;
const QByteArray kLineEnd("\r\n");
const QByteArray kListings("4");

}  // namespace

Status captureListing(Console& console, const QByteArray& command, QFile& file,
                      ListingCounters& counters,
                      const std::function<void(const QByteArray& line)>& onLine) {
    BytePort& port = console.port();
    Clock& clock = console.clock();
    const ConsoleLimits& limits = console.limits();

    if (console.stopRequested()) return Status(Code::Cancelled, QStringLiteral("stopped"));
    if (Status s = port.write(command); !s) return s;
    ++counters.requests;
    qint64 lastMs = clock.nowMs();
    bool heard = false;
    // The operator stopped the capture. The unit cannot be interrupted while it prints: the
    // rest of the listing is read and thrown away, so that the console stands at its listings
    // menu (where the way back to the top begins) when the capture returns.
    bool skipping = false;
    const Status stopped(Code::Cancelled, QStringLiteral("listing stopped by the operator"));
    QByteArray line;
    for (;;) {
        skipping = skipping || console.stopRequested();
        const QByteArray chunk = port.read();
        if (chunk.isEmpty()) {
            if (!port.isOpen()) return Status(Code::Port, QStringLiteral("port closed"));
            const qint64 left = lastMs + limits.listCharMs - clock.nowMs();
            if (left > 0) {
                console.waitForData(left);
                continue;
            }
            // The unit printed nothing more: whatever it was doing, it has stopped.
            if (skipping) return stopped;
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
                if (++counters.prompts == kPromptsAtEnd) return skipping ? stopped : Status::ok();
            } else {
                counters.prompts = 0;
            }
            if (skipping) continue;
            if (c >= 32 && c <= 126) {
                line += c;
            } else if (c == '\r') {
                if (file.write(line + kLineEnd) < 0) {
                    return Status::fileFailure(Code::File, file.fileName(), file.errorString());
                }
                if (onLine) onLine(line);
                line.clear();
            }
        }
    }
}

Status fetchListing(Console& console, const QByteArray& password, const QByteArray& command,
                    const QString& path, const ListingLayout& layout, ListingCounters& counters,
                    const std::function<void(int items)>& onItem,
                    const std::function<void()>& captured) {
    counters = {};
    // PC: TAB, password, CR      unit: prompt, "#" per character, main menu ">>>"
    if (Status s = console.login(password); !s) return s;
    // PC: "4"                    unit: "4" + "\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n
    //                                  2 - LISTA EVENTI\r\n>>>"
    if (Status s = console.stepWithRetry(kListings, {token::kMenu}); !s) return s;
    console.drain();

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return Status::fileFailure(Code::File, path, file.errorString());
    }
    console.progress();
    Status listed = captureListing(console, command, file, counters, [&](const QByteArray& line) {
        counters.lines = line.isEmpty() ? layout.afterList : counters.lines + 1;
        if (counters.lines >= layout.firstItem && counters.lines <= layout.lastItem) {
            ++counters.items;
            if (onItem) onItem(counters.items);
        }
    });
    if (listed && !file.flush()) {
        listed = Status::fileFailure(Code::File, path, file.errorString());
    }
    file.close();
    if (!listed) return listed;
    if (captured) captured();
    console.drain();
    console.progress();

    // Back to the top: listing -> listings menu -> main menu -> "]".
    return console.backOut(2);
}

}  // namespace kvr
