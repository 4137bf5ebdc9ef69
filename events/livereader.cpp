#include "events/livereader.h"

#include "link/detection.h"

namespace kvr {

namespace {

// The head of an event line: day, "/", month, any character, "-". '9' stands for a digit.
constexpr char kHead[] = "99/99?-";
constexpr qsizetype kHeadLength = sizeof(kHead) - 1;
// The shortest text that can be an event line.
constexpr qsizetype kShortestLine = 10;

// Whether `text` from `at` agrees with the head of an event line as far as it goes.
bool headAt(const QByteArray& text, qsizetype at) {
    for (qsizetype k = 0; k < kHeadLength && at + k < text.size(); ++k) {
        const char c = text[at + k];
        switch (kHead[k]) {
            case '9':
                if (c < '0' || c > '9') return false;
                break;
            case '?':
                break;
            default:
                if (c != kHead[k]) return false;
        }
    }
    return true;
}

}  // namespace

LiveReader::LiveReader(QByteArray activatedWord, std::function<QDate()> today, ConsoleLimits limits)
    : activated_(std::move(activatedWord)), today_(std::move(today)), limits_(limits) {}

qsizetype LiveReader::onData(BytePort& port, Clock& clock, const Hooks& hooks) {
    qsizetype taken = 0;
    for (QByteArray chunk = port.read(); !chunk.isEmpty(); chunk = port.read()) {
        taken += chunk.size();
        for (const char c : chunk) {
            switch (c) {
                case '\r':
                    endOfLine(hooks);
                    continue;
                case '\n':
                case '\0':
                    continue;  // the line feed after CR, and line noise
                default:
                    line_ += c;
                    if (line_.size() > kMaxLine) line_.remove(0, line_.size() - kMaxLine);
            }
            if (c == '\b' && line_.endsWith(token::kBackspaces)) {
                // The password prompt is on the console: take it back to "]" so that the
                // unit goes on printing events.
                // A port that fails here says so at the next conversation.
                leavePrompt(port, clock, limits_);
                (void)port.write(token::kEsc);
                line_.clear();
                break;  // what followed the prompt was consumed while leaving it
            }
        }
    }
    return taken;
}

void LiveReader::finishLine(BytePort& port, Clock& clock, const Hooks& hooks) {
    onData(port, clock, hooks);
    const qint64 start = clock.nowMs();
    while (midLine() && clock.nowMs() - start < limits_.listCharMs) {
        if (!port.waitForData(kLineQuietMs)) break;
        onData(port, clock, hooks);
    }
    line_.clear();
}

bool LiveReader::midLine() const {
    for (qsizetype at = 0; at < line_.size(); ++at)
        if (headAt(line_, at)) return true;
    return false;
}

void LiveReader::endOfLine(const Hooks& hooks) {
    const QByteArray text = line_;
    line_.clear();
    if (text.size() < kShortestLine) return;
    // The line carries day and month; its year is the one nearest the PC's date (eventYear).
    const QDate today = today_();
    // The line starts at the last head from which the rest is a valid event line: whatever
    // came before it (a prompt, noise, even text that looks like a date) is not part of it.
    for (qsizetype at = text.size() - kShortestLine; at >= 0; --at) {
        if (text[at + 2] != '/' || text[at + 6] != '-' || !headAt(text, at)) continue;
        const QByteArray line = text.mid(at);
        const auto row = parseEventLine(line, today, activated_);
        if (!row) continue;
        const Status stored = hooks.store ? hooks.store(*row) : Status::ok();
        if (hooks.reported) hooks.reported(line, *row, stored);
        return;
    }
}

}  // namespace kvr
