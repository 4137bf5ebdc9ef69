#pragma once
// The report device over Qt's printing: a system printer (QPrinter) or a PDF file (QPdfWriter).
// Text is measured with the font metrics of the printing font itself; the painter draws in
// twips, scaled to the device's dots, so the layout's twips are the paper's.
//
// A device may be made, drawn on and ended on any one thread (a report is laid out on a worker
// so that the windows stay responsive): Qt paints on printers and PDF writers outside the
// interface thread.
//
// "Courier New", the report font, resolves to a font of the same metrics where it is not
// installed (Liberation Mono), so a 93-character row keeps its width. A character outside
// Latin-1 is drawn in the cell the fixed pitch gives it, also when its glyph comes from
// another font: the columns after it never move.

#include <QMarginsF>
#include <QPainter>
#include <atomic>
#include <memory>

#include "base/reportdevice.h"

class QPagedPaintDevice;
class QPdfWriter;
class QPrinter;
class QSaveFile;
class QTemporaryFile;

namespace kvr {

class QtReportDevice final : public ReportDevice {
  public:
    // A document on the installed printer `deviceName`: its own paper, upright, with the
    // smallest margins it allows. NotFound (naming it) when it is not installed. Where the
    // system prints through CUPS, the pages are spooled into a PDF file as they are drawn and
    // the whole job is handed to the queue when the document ends; a job the queue refuses
    // ends with Refused and the queue's reason.
    static std::unique_ptr<QtReportDevice> printer(const QString& deviceName, Status* status);
    // A PDF file of A4 pages, upright, with the margins of a common printer (6.35 mm), so that
    // it prints anywhere as it looks. The file is written whole or not at all: it appears (or
    // replaces the old one) when the document ends; a failure or an abort leaves the old file.
    static std::unique_ptr<QtReportDevice> pdf(const QString& path, Status* status);

    // An unfinished document is abandoned: the printer receives nothing, no file is written.
    ~QtReportDevice() override;

    // The bytes on disk so far in the PDF's temporary file or the printer's spool file, as of
    // the last page ended. Safe to read from another thread.
    qint64 bytesWritten() const { return written_; }

    // Makes "Courier New" resolve to a font of its metrics where it is missing. Done by the
    // factories; idempotent.
    static void installFontSubstitutes();

  protected:
    double backendPageWidth() const override { return paper_.width(); }
    double backendPageHeight() const override { return paper_.height(); }
    double backendPrintableWidth() const override { return printable_.width(); }
    double backendPrintableHeight() const override { return printable_.height(); }
    int measureWidth(const ReportFont& font, const QString& text) override;
    int measureHeight(const ReportFont& font, const QString& text) override;
    void drawText(const ReportFont& font, int x, int y, const QString& text) override;
    void drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) override;
    void drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) override;
    void startPage() override;
    Status finish() override;

  private:
    QtReportDevice() = default;
    Status begin(QPagedPaintDevice* device, int resolution);
    void useFont(const ReportFont& font);
    void useScale();
    bool fixedCells(const QString& text) const;

    Status submit();

    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QTemporaryFile> spool_;
    std::unique_ptr<QPdfWriter> pdf_;
    QString name_;  // the printer's or the file's, for messages
    QPainter painter_;
    double dotsPerTwip_ = 1;
    QSizeF paper_;      // twips
    QSizeF printable_;  // twips
    double appliedScale_ = 0;
    ReportFont appliedFont_;
    bool fontSet_ = false;
    double ascent_ = 0, height_ = 0, cell_ = 0;
    bool fixedPitch_ = false;
    bool finished_ = false;
    std::atomic<qint64> written_{0};
};

}  // namespace kvr
