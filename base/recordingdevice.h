#pragma once
// A report device that writes down what is drawn, one line of text per operation, for tests and
// for checking a layout by eye. Text is measured at a fixed pitch: a character is 0.6 of the
// font size wide (120 twips at 10 points, as Courier New) and a line 1.15 of it high (230 twips
// at 10 points), whatever the character.
//
// The lines read:
//   text <x> <y> <size>[b] "<text>"
//   line <x1> <y1> <x2> <y2> w<width>
//   box <x1> <y1> <x2> <y2> w<width> [fill <RRGGBB>]
//   page                      (a new page begins)
//   end                       (the document was ended)
// with lengths in the layout's twips; a scale below 1 is written once, as "scale <s>", before
// the first drawing.

#include <QStringList>
#include <memory>

#include "base/reportdevice.h"

namespace kvr {

struct RecordingPage {
    int pageWidth = 11906;  // A4
    int pageHeight = 16838;
    int printableWidth = 11906;
    int printableHeight = 16838;
};

class RecordingDevice : public ReportDevice {
  public:
    explicit RecordingDevice(RecordingPage page = {}) : page_(page) {}

    const QStringList& lines() const { return lines_; }
    // The lines of page `n` (from 1), without the "page" line itself.
    QStringList pageLines(int n) const;
    int pages() const { return pages_; }
    bool ended() const { return ended_; }

    // From the start of page `page` on, the device fails as a printer that stopped taking
    // pages does, with `failure`.
    void failFromPage(int page, Status failure);

  protected:
    double backendPageWidth() const override { return page_.pageWidth; }
    double backendPageHeight() const override { return page_.pageHeight; }
    double backendPrintableWidth() const override { return page_.printableWidth; }
    double backendPrintableHeight() const override { return page_.printableHeight; }
    int measureWidth(const ReportFont& font, const QString& text) override;
    int measureHeight(const ReportFont& font, const QString& text) override;
    void drawText(const ReportFont& font, int x, int y, const QString& text) override;
    void drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) override;
    void drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) override;
    void startPage() override;
    Status finish() override;

  private:
    void add(const QString& line);

    RecordingPage page_;
    QStringList lines_;
    int pages_ = 1;
    bool ended_ = false;
    bool scaleWritten_ = false;
    int failPage_ = 0;
    Status failure_;
};

}  // namespace kvr
