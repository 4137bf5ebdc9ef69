/*
 * Implements the device's state changes over the backend hooks: every drawing waits on status_,
 * while the position moves regardless, so a layout keeps stepping after a failure.
 */
#include "base/reportdevice.h"

#include <algorithm>

namespace kvr {

void ReportDevice::setScale(double scale) {
    scale_ = std::clamp(scale, 0.05, 1.0);
}

void ReportDevice::fitWidth(int width) {
    const double available = backendPrintableWidth();
    // A layout of 14000 twips on 11000 available gets scale 11000/14000, about 0.786; a layout
    // that fits keeps 1.
    setScale(width > available && width > 0 ? available / width : 1.0);
}

void ReportDevice::print(const QString& text) {
    if (status_ && !text.isEmpty()) drawText(font_, x_, y_, text);
    y_ += text.isEmpty() ? textHeight() : textHeight(text);
    x_ = 0;
}

void ReportDevice::line(int x1, int y1, int x2, int y2) {
    if (status_) drawLine(x1, y1, x2, y2, pen_);
}

void ReportDevice::box(int x1, int y1, int x2, int y2) {
    if (status_) drawBox(x1, y1, x2, y2, pen_);
}

void ReportDevice::newPage() {
    if (status_) startPage();
    x_ = y_ = 0;
}

Status ReportDevice::endDoc() {
    // A backend that failed still finishes, so that it lets go of its printer or file.
    const Status finished = finish();
    // The device's own earlier failure wins over what finish returns.
    if (!status_) return status_;
    return finished;
}

}  // namespace kvr
