#pragma once
// The report device that paints with Qt: pages of a PDF file (QPdfWriter), and the ground of the
// printer's device (base/ui/qtreportdevice.h), which draws the same way on a printer's pages.
// Text is measured with the font metrics of the printing font itself; the painter draws in
// twips, scaled to the device's dots, so the layout's twips are the paper's. Qt GUI only, no
// widgets: the command-line program writes its reports through it.
//
// A device may be made, drawn on and ended on any one thread (a report is laid out on a worker
// so that the windows stay responsive): Qt paints on printers and PDF writers outside the
// interface thread. Fonts need a QGuiApplication (the offscreen platform will do).
//
// "Courier New", the report font, resolves to a font of the same metrics where it is not
// installed (Liberation Mono), so a 93-character row keeps its width. A character outside
// Latin-1 is drawn in the cell the fixed pitch gives it, also when its glyph comes from
// another font: the columns after it never move.

#include <QPainter>
#include <atomic>
#include <memory>

#include "base/reportdevice.h"

class QFileDevice;
class QPagedPaintDevice;
class QPdfWriter;
class QSaveFile;

namespace kvr {

class PdfReportDevice : public ReportDevice {
  public:
    // A PDF file of A4 pages, upright, with the margins of a common printer (6.35 mm), so that
    // it prints anywhere as it looks. The file is written whole or not at all: it appears (or
    // replaces the old one) when the document ends; a failure or an abort leaves the old file.
    static std::unique_ptr<PdfReportDevice> pdf(const QString& path, Status* status);

    // An unfinished document is abandoned: no file is written.
    ~PdfReportDevice() override;

    // The bytes on disk so far in the PDF file (or the printer's spool file) being written, as
    // of the last page ended. Safe to read from another thread.
    qint64 bytesWritten() const { return written_; }

    // Makes "Courier New" resolve to a font of its metrics where it is missing. Done by the
    // factories; idempotent.
    static void installFontSubstitutes();

  protected:
    PdfReportDevice() = default;

    // A PDF writer on `out`; the device keeps both until its end.
    QPdfWriter& writeTo(std::unique_ptr<QFileDevice> out);
    // Starts painting on `device` (of `resolution` dots an inch); `name` is what a message
    // names (a file's or a printer's).
    Status begin(QPagedPaintDevice* device, int resolution, const QString& name);
    // Ends the painting; false when the device could not take the document.
    bool endPainting();
    // The document is abandoned: painting stops, a PDF file being written goes without
    // replacing anything. A printer's device calls it before its printer goes.
    void abandon();
    bool finished() const { return finished_; }
    const QString& name() const { return name_; }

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
    void useFont(const ReportFont& font);
    void useScale();
    bool fixedCells(const QString& text) const;

    // A page or the document failed: the file's failure, or the printer's refusal.
    Status deviceFailure() const;

    std::unique_ptr<QFileDevice> out_;  // declared first: it outlives the writer
    std::unique_ptr<QPdfWriter> writer_;
    QSaveFile* file_ = nullptr;  // out_, when the document is a PDF file
    QPagedPaintDevice* device_ = nullptr;
    QString name_;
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

// `path`, with the suffix ".pdf" added when it lacks it: a report never takes the place of a
// data file named by mistake.
QString withPdfSuffix(const QString& path);

}  // namespace kvr
