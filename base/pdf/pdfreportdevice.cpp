/*
 * Paints report pages with a QPainter on a paged paint device, in twips scaled to the device's
 * dots. The pdf factory opens a QSaveFile, wraps it in a QPdfWriter set to A4 portrait with fixed
 * margins, and begin starts the painter and records the page sizes in twips. Drawing calls apply
 * the scale and the font only when they change, and keep the font's metrics. startPage flushes
 * each finished page and records the bytes on disk. finish commits the file only when no failure
 * was recorded; the destructor abandons any unfinished document.
 */
#include "base/pdf/pdfreportdevice.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QSaveFile>
#include <cmath>
#include <mutex>

#include "base/report.h"

namespace kvr {

namespace {

// With 300 dots an inch, kTwipsPerDot is 4.8.
constexpr double kTwipsPerInch = 1440;
// A line of width 1 is one dot of a 300-dpi printer.
constexpr double kTwipsPerDot = kTwipsPerInch / 300;
// 6.35 mm is a quarter inch, 360 twips.
constexpr double kPdfMarginMm = 6.35;

}  // namespace

QString withPdfSuffix(const QString& path) {
    // The test ignores case, so "r.PDF" is kept and "r.txt" becomes "r.txt.pdf".
    return path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)
               ? path
               : path + QStringLiteral(".pdf");
}

void PdfReportDevice::installFontSubstitutes() {
    // The static flag inserts the substitutes once a process, even when devices are made on
    // several threads at once.
    static std::once_flag once;
    std::call_once(once, [] {
        // Fonts drawn to the same metrics as Courier New: 0.6 em per character.
        QFont::insertSubstitutions(
            QStringLiteral("Courier New"),
            {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
             QStringLiteral("Nimbus Mono PS"), QStringLiteral("Nimbus Mono L")});
    });
}

std::unique_ptr<PdfReportDevice> PdfReportDevice::pdf(const QString& path, Status* status) {
    installFontSubstitutes();
    std::unique_ptr<PdfReportDevice> d(new PdfReportDevice);
    auto file = std::make_unique<QSaveFile>(path);
    // `status` must not be null: it is written on every path.
    if (!file->open(QIODevice::WriteOnly)) {
        *status = Status::fileFailure(Code::File, QFileInfo(path).absoluteFilePath(),
                                      file->errorString());
        return nullptr;
    }
    // The raw pointer is taken before writeTo moves ownership into out_.
    d->file_ = file.get();
    QPdfWriter& w = d->writeTo(std::move(file));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(QPageLayout::Portrait);
    w.setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                     QPageLayout::Millimeter);
    *status = d->begin(&w, w.resolution(), path);
    if (!*status) return nullptr;
    return d;
}

QPdfWriter& PdfReportDevice::writeTo(std::unique_ptr<QFileDevice> out) {
    out_ = std::move(out);
    writer_ = std::make_unique<QPdfWriter>(out_.get());
    writer_->setCreator(QStringLiteral("KVR220"));
    return *writer_;
}

Status PdfReportDevice::begin(QPagedPaintDevice* device, int resolution, const QString& name) {
    device_ = device;
    name_ = name;
    // A 1200-dpi device gives 1200 / 1440 ≈ 0.833 dots a twip.
    dotsPerTwip_ = resolution / kTwipsPerInch;
    // From millimetres, exact whatever the device's resolution (points are rounded).
    const QPageLayout layout = device->pageLayout();
    constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;
    // A4's 210 mm width is about 11906 twips; less two 6.35 mm margins, the printable width is
    // about 11186.
    paper_ = layout.fullRect(QPageLayout::Millimeter).size() * kTwipsPerMm;
    printable_ = layout.paintRect(QPageLayout::Millimeter).size() * kTwipsPerMm;
    if (!painter_.begin(device)) return deviceFailure();
    painter_.setRenderHint(QPainter::Antialiasing, false);
    useScale();
    return Status::ok();
}

Status PdfReportDevice::deviceFailure() const {
    // A PDF file's failure names the file; a device without a file (a printer's) reports a
    // refusal.
    if (file_) return Status::fileFailure(Code::File, QFileInfo(name_).absoluteFilePath());
    return Status(Code::Refused);
}

PdfReportDevice::~PdfReportDevice() {
    if (!finished_) abandon();
}

void PdfReportDevice::abandon() {
    finished_ = true;
    if (painter_.isActive()) painter_.end();
    // Cancelling keeps any earlier file at the path as it was.
    if (file_) file_->cancelWriting();
}

bool PdfReportDevice::endPainting() {
    finished_ = true;
    return painter_.end();
}

void PdfReportDevice::useScale() {
    // appliedScale_ starts at 0, so the first call always sets the transform.
    if (appliedScale_ == scale()) return;
    appliedScale_ = scale();
    painter_.resetTransform();
    painter_.scale(dotsPerTwip_ * scale(), dotsPerTwip_ * scale());
}

void PdfReportDevice::useFont(const ReportFont& font) {
    // fontSet_ is needed because the default appliedFont_ could equal the first font asked for.
    if (fontSet_ && appliedFont_ == font) return;
    QFont f(font.name);
    // A size in twips: the painter draws in twips, so the font is as large as its points.
    f.setPixelSize(int(std::lround(font.size * 20)));
    f.setBold(font.bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    painter_.setFont(f);
    const QFontMetricsF m(f, painter_.device());
    ascent_ = m.ascent();
    height_ = m.height();
    cell_ = m.horizontalAdvance(QLatin1Char(' '));
    fixedPitch_ = QFontInfo(f).fixedPitch();
    appliedFont_ = font;
    fontSet_ = true;
}

bool PdfReportDevice::fixedCells(const QString& text) const {
    // Only a fixed-pitch font with a character above 0xFF is set cell by cell; any other text uses
    // the font's own advances.
    if (!fixedPitch_) return false;
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return true;
    return false;
}

int PdfReportDevice::measureWidth(const ReportFont& font, const QString& text) {
    useFont(font);
    // The width counts cells of the space's advance, as drawText places them, not the advances of
    // the fonts that supply the glyphs.
    if (fixedCells(text)) return int(std::lround(cell_ * printedLength(text)));
    return int(
        std::lround(QFontMetricsF(painter_.font(), painter_.device()).horizontalAdvance(text)));
}

// The height is the font's line height, whatever the text.
int PdfReportDevice::measureHeight(const ReportFont& font, const QString&) {
    useFont(font);
    return int(std::lround(height_));
}

void PdfReportDevice::drawText(const ReportFont& font, int x, int y, const QString& text) {
    useScale();
    useFont(font);
    // `y` is the top of the line, so the baseline lies one ascent below it.
    const double baseline = y + ascent_;
    if (!fixedCells(text)) {
        painter_.drawText(QPointF(x, baseline), text);
        return;
    }
    // Each character in its own cell of the pitch, whichever font gives its glyph.
    int cell = 0;
    for (qsizetype i = 0; i < text.size(); ++cell) {
        // A surrogate pair takes one cell together. With a 120-twip cell (0.6 em at 200), the
        // third character starts at x + 240.
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        painter_.drawText(QPointF(x + cell * cell_, baseline), text.mid(i, n));
        i += n;
    }
}

void PdfReportDevice::drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    useScale();
    // Width 2 is 9.6 twips; flat caps end the line exactly at its end points.
    painter_.setPen(QPen(Qt::black, pen.width * kTwipsPerDot, Qt::SolidLine, Qt::FlatCap));
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void PdfReportDevice::drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    useScale();
    // Normalizing accepts the corners in either order.
    const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    // The fill goes down first, so the outline is drawn over it; with width 0 only the fill is
    // drawn.
    if (pen.fill == FillStyle::Solid) painter_.fillRect(r, QColor::fromRgb(pen.fillColor));
    if (pen.width <= 0) return;
    painter_.setPen(
        QPen(Qt::black, pen.width * kTwipsPerDot, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(r);
}

void PdfReportDevice::startPage() {
    const bool ok = device_->newPage();
    // The finished page goes to disk now, not when the document ends.
    if (out_ && out_->flush()) written_ = out_->pos();
    if (!ok) fail(deviceFailure());
    // A new page starts with the painter's transform as it was; set it again to be sure.
    appliedScale_ = 0;
    useScale();
}

Status PdfReportDevice::finish() {
    // After a failure nothing goes out: the destructor abandons the document.
    if (!status()) return status();
    const bool ended = endPainting();
    // The painter must end before the commit, so the whole document is in the file when it
    // replaces the old one.
    if (!ended || !file_->commit()) {
        const QString reason = file_->errorString();
        file_->cancelWriting();
        return Status::fileFailure(Code::File, QFileInfo(name_).absoluteFilePath(), reason);
    }
    return Status::ok();
}

}  // namespace kvr
