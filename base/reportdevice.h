#pragma once
// What a printed report draws on: a page of the printer (or of a PDF file, or a recording for
// the tests) with a current position, a current font and the pen and fill of lines and boxes,
// all in twips (1440 to the inch) from the top-left corner of the printable area.
//
// The layouts speak only to ReportDevice; a backend supplies the page's sizes, measures text
// in the font it really prints with, and draws. Printing a text line moves the position one
// line down (the height of the printed text) and back to the left edge, as a line printer does.
//
// When the page's printable width is narrower than a layout needs, the layout asks for a scale
// below 1: every length the layout sees and draws is then taken as that many device twips, so
// the whole page shrinks uniformly and no column is cut.

#include <QString>
#include <QtGlobal>
#include <cmath>

#include "base/status.h"

namespace kvr {

struct ReportFont {
    QString name = QStringLiteral("Courier New");
    double size = 10;  // points
    bool bold = false;

    bool operator==(const ReportFont&) const = default;
};

enum class FillStyle { Transparent, Solid };

// The pen and fill of a line or box.
struct ReportPen {
    int width = 1;  // in printer dots (1/300 inch); a box of width 0 has no border
    FillStyle fill = FillStyle::Transparent;
    quint32 fillColor = 0;  // 0xRRGGBB

    bool operator==(const ReportPen&) const = default;
};

class ReportDevice {
  public:
    virtual ~ReportDevice() = default;

    // Page geometry, in the layout's twips (device twips divided by the scale).
    int pageWidth() const { return int(std::lround(backendPageWidth() / scale_)); }
    int pageHeight() const { return int(std::lround(backendPageHeight() / scale_)); }
    int printableWidth() const { return int(std::lround(backendPrintableWidth() / scale_)); }
    int printableHeight() const { return int(std::lround(backendPrintableHeight() / scale_)); }

    // Takes every later length as `scale` device twips (0 < scale <= 1).
    void setScale(double scale);
    double scale() const { return scale_; }
    // Scales the page down, when needed, so that `width` twips fit the printable width.
    void fitWidth(int width);

    // The font.
    void setFontName(const QString& name) { font_.name = name; }
    void setFontSize(double points) { font_.size = points; }
    void setFontBold(bool bold) { font_.bold = bold; }
    const ReportFont& font() const { return font_; }

    // The current position.
    int x() const { return x_; }
    int y() const { return y_; }
    void setX(int x) { x_ = x; }
    void setY(int y) { y_ = y; }

    // Width and height of a text in the current font, as the backend prints it.
    int textWidth(const QString& text) { return measureWidth(font_, text); }
    int textHeight(const QString& text = QStringLiteral("A")) { return measureHeight(font_, text); }

    // Prints `text` at the current position (its top at y), then moves one line down (the
    // height of the text; of the font for an empty text) and back to x = 0.
    void print(const QString& text = {});

    // Lines and boxes. A box has a border of the pen's width in black and, with a solid fill,
    // is filled with the fill colour inside.
    void setDrawWidth(int width) { pen_.width = width; }
    void setFillStyle(FillStyle style) { pen_.fill = style; }
    void setFillColor(quint32 rgb) { pen_.fillColor = rgb; }
    const ReportPen& pen() const { return pen_; }
    void line(int x1, int y1, int x2, int y2);
    void box(int x1, int y1, int x2, int y2);

    // Ends the page; the next drawing goes on a new one.
    void newPage();
    // Ends the document: the printer (or the file) receives it.
    [[nodiscard]] Status endDoc();

    // The first failure of the backend (a printer that stopped taking pages, a file that
    // cannot be written); drawing after one does nothing.
    const Status& status() const { return status_; }

  protected:
    void fail(const Status& s) {
        if (status_) status_ = s;
    }

    // In device twips, from the top-left corner of the printable area.
    virtual double backendPageWidth() const = 0;
    virtual double backendPageHeight() const = 0;
    virtual double backendPrintableWidth() const = 0;
    virtual double backendPrintableHeight() const = 0;
    // Every length below is in the layout's twips; the backend applies scale().
    virtual int measureWidth(const ReportFont& font, const QString& text) = 0;
    virtual int measureHeight(const ReportFont& font, const QString& text) = 0;
    virtual void drawText(const ReportFont& font, int x, int y, const QString& text) = 0;
    virtual void drawLine(int x1, int y1, int x2, int y2, const ReportPen& pen) = 0;
    virtual void drawBox(int x1, int y1, int x2, int y2, const ReportPen& pen) = 0;
    virtual void startPage() = 0;
    virtual Status finish() = 0;

  private:
    ReportFont font_;
    ReportPen pen_;
    int x_ = 0;
    int y_ = 0;
    double scale_ = 1;
    Status status_;
};

}  // namespace kvr
