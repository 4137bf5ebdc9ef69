#include "events/livereader.h"

#include "link/detection.h"

namespace kvr {

LiveReader::LiveReader(QByteArray activatedWord, std::function<QDate()> today, ConsoleLimits limits)
    : activated_(std::move(activatedWord)), today_(std::move(today)), limits_(limits) {}

void LiveReader::onData(BytePort& port, Clock& clock, const Hooks& hooks) {
    for (QByteArray chunk = port.read(); !chunk.isEmpty(); chunk = port.read()) {
        for (const char c : chunk) {
            switch (c) {
                case '\r':
                    endOfLine(hooks);
                    break;
                case '\n':
                case '\0':
                    break;  // the line feed after CR, and line noise
                default:
                    line_ += c;
                    if (line_.size() > kMaxLine) line_.clear();
            }
            if (line_.contains(token::kBackspaces)) {
                // The password prompt is on the console: take it back to "]" so that the
                // unit goes on printing events.
                leavePrompt(port, clock, limits_);
                port.write(token::kEsc);
                line_.clear();
                break;  // what followed the prompt was consumed while leaving it
            }
        }
    }
}

void LiveReader::endOfLine(const Hooks& hooks) {
    // The console's top-level prompt "]" has no line end of its own, so the line printed
    // after it may begin with it.
    qsizetype start = 0;
    while (start < line_.size() && line_[start] == ']') ++start;
    const QByteArray line = line_.mid(start);
    line_.clear();
    const QDate today = today_();
    const auto row = parseEventLine(
        line, QString::number(today.year()).rightJustified(4, QLatin1Char('0')), activated_);
    if (!row) return;
    const Status stored = hooks.store ? hooks.store(*row) : Status::ok();
    if (hooks.reported) hooks.reported(line, *row, stored);
}

}  // namespace kvr
