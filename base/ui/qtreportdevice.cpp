#include "base/ui/qtreportdevice.h"

#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QDir>
#include <cmath>
#include <mutex>

#if KVR_HAVE_CUPS
#include <cups/cups.h>
#endif

#include "base/report.h"

namespace kvr {

namespace {

constexpr double kTwipsPerInch = 1440;
// A line of width 1 is one dot of a 300-dpi printer.
constexpr double kTwipsPerDot = kTwipsPerInch / 300;
constexpr double kPdfMarginMm = 6.35;

}  // namespace

void QtReportDevice::installFontSubstitutes() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Fonts drawn to the same metrics as Courier New: 0.6 em per character.
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("Cousine"),
                                    QStringLiteral("Nimbus Mono PS"),
                                    QStringLiteral("Nimbus Mono L")});
    });
}

std::unique_ptr<QtReportDevice> QtReportDevice::printer(const QString& deviceName,
                                                        Status* status) {
    installFontSubstitutes();
    // A printer removed since it was chosen is named, not replaced by another one.
    if (deviceName.isEmpty() || QPrinterInfo::printerInfo(deviceName).isNull()) {
        *status = Status(Code::NotFound, deviceName);
        return nullptr;
    }
    std::unique_ptr<QtReportDevice> d(new QtReportDevice);
    d->name_ = deviceName;
    d->printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrinter& p = *d->printer_;
    p.setPrinterName(deviceName);
    p.setDocName(QStringLiteral("KVR220"));
    p.setFullPage(false);
    p.setPageOrientation(QPageLayout::Portrait);
    // The printable area as large as the printer allows.
    p.setPageMargins(p.pageLayout().minimumMargins(), p.pageLayout().units());
    if (!p.isValid()) {
        *status = Status(Code::NotFound, deviceName);
        return nullptr;
    }
#if KVR_HAVE_CUPS
    // The printer's paper and margins, drawn into a spool file that the queue gets whole.
    d->spool_ = std::make_unique<QTemporaryFile>(QDir::tempPath() +
                                                 QStringLiteral("/kvr220-XXXXXX.pdf"));
    if (!d->spool_->open()) {
        *status = Status::fileFailure(Code::File, d->spool_->fileName(), d->spool_->errorString());
        return nullptr;
    }
    d->pdf_ = std::make_unique<QPdfWriter>(d->spool_.get());
    d->pdf_->setCreator(QStringLiteral("KVR220"));
    d->pdf_->setResolution(p.resolution());
    d->pdf_->setPageLayout(p.pageLayout());
    *status = d->begin(d->pdf_.get(), d->pdf_->resolution());
#else
    *status = d->begin(&p, p.resolution());
#endif
    if (!*status) return nullptr;
    return d;
}

std::unique_ptr<QtReportDevice> QtReportDevice::pdf(const QString& path, Status* status) {
    installFontSubstitutes();
    std::unique_ptr<QtReportDevice> d(new QtReportDevice);
    d->name_ = path;
    d->file_ = std::make_unique<QSaveFile>(path);
    if (!d->file_->open(QIODevice::WriteOnly)) {
        *status = Status::fileFailure(Code::File, QFileInfo(path).absoluteFilePath(),
                                      d->file_->errorString());
        return nullptr;
    }
    d->pdf_ = std::make_unique<QPdfWriter>(d->file_.get());
    QPdfWriter& w = *d->pdf_;
    w.setCreator(QStringLiteral("KVR220"));
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageOrientation(QPageLayout::Portrait);
    w.setPageMargins(QMarginsF(kPdfMarginMm, kPdfMarginMm, kPdfMarginMm, kPdfMarginMm),
                     QPageLayout::Millimeter);
    *status = d->begin(&w, w.resolution());
    if (!*status) return nullptr;
    return d;
}

Status QtReportDevice::begin(QPagedPaintDevice* device, int resolution) {
    dotsPerTwip_ = resolution / kTwipsPerInch;
    // From millimetres, exact whatever the device's resolution (points are rounded).
    const QPageLayout layout = device->pageLayout();
    constexpr double kTwipsPerMm = kTwipsPerInch / 25.4;
    paper_ = layout.fullRect(QPageLayout::Millimeter).size() * kTwipsPerMm;
    printable_ = layout.paintRect(QPageLayout::Millimeter).size() * kTwipsPerMm;
    if (!painter_.begin(device)) {
        if (file_) return Status::fileFailure(Code::File, QFileInfo(name_).absoluteFilePath());
        return Status(Code::Refused);
    }
    painter_.setRenderHint(QPainter::Antialiasing, false);
    useScale();
    return Status::ok();
}

QtReportDevice::~QtReportDevice() {
    if (finished_) return;
    // The printer receives nothing; the PDF's temporary file goes without replacing anything.
    if (printer_ && !pdf_) printer_->abort();
    if (painter_.isActive()) painter_.end();
    if (file_) file_->cancelWriting();
}

void QtReportDevice::useScale() {
    if (appliedScale_ == scale()) return;
    appliedScale_ = scale();
    painter_.resetTransform();
    painter_.scale(dotsPerTwip_ * scale(), dotsPerTwip_ * scale());
}

void QtReportDevice::useFont(const ReportFont& font) {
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

bool QtReportDevice::fixedCells(const QString& text) const {
    if (!fixedPitch_) return false;
    for (const QChar c : text)
        if (c.unicode() > 0xFF) return true;
    return false;
}

int QtReportDevice::measureWidth(const ReportFont& font, const QString& text) {
    useFont(font);
    if (fixedCells(text)) return int(std::lround(cell_ * printedLength(text)));
    return int(std::lround(QFontMetricsF(painter_.font(), painter_.device()).horizontalAdvance(text)));
}

int QtReportDevice::measureHeight(const ReportFont& font, const QString&) {
    useFont(font);
    return int(std::lround(height_));
}

void QtReportDevice::drawText(const ReportFont& font, int x, int y, const QString& text) {
    useScale();
    useFont(font);
    const double baseline = y + ascent_;
    if (!fixedCells(text)) {
        painter_.drawText(QPointF(x, baseline), text);
        return;
    }
    // Each character in its own cell of the pitch, whichever font gives its glyph.
    int cell = 0;
    for (qsizetype i = 0; i < text.size(); ++cell) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        painter_.drawText(QPointF(x + cell * cell_, baseline), text.mid(i, n));
        i += n;
    }
}

void QtReportDevice::drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    useScale();
    painter_.setPen(QPen(Qt::black, pen.width * kTwipsPerDot, Qt::SolidLine, Qt::FlatCap));
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void QtReportDevice::drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) {
    useScale();
    const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    if (pen.fill == FillStyle::Solid) painter_.fillRect(r, QColor::fromRgb(pen.fillColor));
    if (pen.width <= 0) return;
    painter_.setPen(QPen(Qt::black, pen.width * kTwipsPerDot, Qt::SolidLine, Qt::SquareCap,
                         Qt::MiterJoin));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(r);
}

void QtReportDevice::startPage() {
    const bool ok = pdf_ ? pdf_->newPage() : printer_->newPage();
    // The finished page goes to disk now, not when the document ends.
    QFileDevice* out = file_ ? static_cast<QFileDevice*>(file_.get()) : spool_.get();
    if (out && out->flush()) written_ = out->pos();
    if (!ok) fail(file_ ? Status::fileFailure(Code::File, QFileInfo(name_).absoluteFilePath())
                        : Status(Code::Refused));
    // A new page starts with the painter's transform as it was; set it again to be sure.
    appliedScale_ = 0;
    useScale();
}

Status QtReportDevice::finish() {
    // After a failure nothing goes out: the destructor abandons the document.
    if (!status()) return status();
    finished_ = true;
    const bool ended = painter_.end();
    if (spool_) return ended ? submit() : Status(Code::Refused, spool_->errorString());
    if (printer_) {
        if (!ended || printer_->printerState() == QPrinter::Error) return Status(Code::Refused);
        return Status::ok();
    }
    if (!ended || !file_->commit()) {
        const QString reason = file_->errorString();
        file_->cancelWriting();
        return Status::fileFailure(Code::File, QFileInfo(name_).absoluteFilePath(), reason);
    }
    return Status::ok();
}

Status QtReportDevice::submit() {
#if KVR_HAVE_CUPS
    if (!spool_->flush()) return Status(Code::Refused, spool_->errorString());
    const QByteArray printer = name_.toLocal8Bit();
    const int job = cupsPrintFile(printer.constData(), QFile::encodeName(spool_->fileName()).constData(),
                                  "KVR220", 0, nullptr);
    if (job == 0) return Status(Code::Refused, QString::fromLocal8Bit(cupsLastErrorString()));
#endif
    return Status::ok();
}

}  // namespace kvr
