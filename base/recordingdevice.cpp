/*
 * Turns every drawing call into one text line appended through add, which also writes the scale
 * once. startPage and failFromPage share failPage_ and failure_: whichever sees the page count
 * reach the failure page passes the failure to fail, after which the base class draws nothing
 * more.
 */
#include "base/recordingdevice.h"

#include <cmath>

#include "base/report.h"

namespace kvr {

// Pages count from 1 and each "page" line starts the next: for text, page, box, pageLines(2) gives
// the box line alone.
QStringList RecordingDevice::pageLines(int n) const {
    QStringList out;
    int page = 1;
    for (const QString& l : lines_) {
        if (l == u"page") {
            ++page;
            continue;
        }
        if (page == n) out << l;
    }
    return out;
}

void RecordingDevice::failFromPage(int page, Status failure) {
    failPage_ = page;
    failure_ = std::move(failure);
    // pages_ starts at 1, so a page already reached fails at once instead of at the next
    // startPage.
    if (pages_ >= failPage_) fail(failure_);
}

int RecordingDevice::measureWidth(const ReportFont& font, const QString& text) {
    return int(std::lround(printedLength(text) * font.size * 12));
}

int RecordingDevice::measureHeight(const ReportFont& font, const QString&) {
    return int(std::lround(font.size * 23));
}

void RecordingDevice::add(const QString& line) {
    // Only the scale in force at the first added line is written; scaleWritten_ is set either way,
    // so later scale changes go unrecorded.
    if (!scaleWritten_ && scale() < 1) lines_ << QStringLiteral("scale %1").arg(scale(), 0, 'f', 4);
    scaleWritten_ = true;
    lines_ << line;
}

void RecordingDevice::drawText(const ReportFont& font, int x, int y, const QString& text) {
    add(QStringLiteral("text %1 %2 %3%4 \"%5\"")
            .arg(x)
            .arg(y)
            .arg(font.size)
            .arg(font.bold ? QStringLiteral("b") : QString())
            .arg(text));
}

namespace {
QString penText(const ReportPen& pen) {
    QString s = QStringLiteral(" w%1").arg(pen.width);
    // A solid fill adds the colour as six upper-case hex digits, zero-padded: 0xFF00 gives 00FF00.
    if (pen.fill == FillStyle::Solid)
        s += QStringLiteral(" fill ") +
             QStringLiteral("%1").arg(pen.fillColor, 6, 16, QLatin1Char('0')).toUpper();
    return s;
}
}  // namespace

void RecordingDevice::drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    add(QStringLiteral("line %1 %2 %3 %4 w%5").arg(x1).arg(y1).arg(x2).arg(y2).arg(pen.width));
}

void RecordingDevice::drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    add(QStringLiteral("box %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2) + penText(pen));
}

void RecordingDevice::startPage() {
    ++pages_;
    add(QStringLiteral("page"));
    if (failPage_ > 0 && pages_ >= failPage_) fail(failure_);
}

Status RecordingDevice::finish() {
    ended_ = true;
    add(QStringLiteral("end"));
    return Status::ok();
}

}  // namespace kvr
