// Printing a laid-out manual into a PDF: title page, contents, then the text's pages, each
// with a running header (the chapter) and its number in the footer; then its outline.
//
// The text was laid out at 96 units per inch; its pages are drawn through a scaled painter.
// Everything else is drawn in the writer's own units, converted by `Units`.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextDocument>

#include "manual.h"

namespace manual {

namespace {

const QColor kAccent(0x1d, 0x4f, 0x8c);
const QColor kGrey(0x66, 0x66, 0x66);

QFont font(double points, bool bold = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// From layout units (96 per inch) to the writer's units.
struct Units {
    // The writer's resolution divided by Page::kDpi, fixed when the Printer is constructed.
    double scale;
    double operator()(double v) const { return v * scale; }
    // Origin and size are scaled alike. Because writePdf sets zero page margins, a layout
    // rectangle lands at the same place on the writer's page.
    QRectF operator()(const QRectF& r) const {
        return {r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale};
    }
};

// One line of the contents.
struct Entry {
    // Points into the headings list given to placeContents, so that list must outlive the entries.
    const Heading* heading;
    double y;  // baseline, layout units from the top of its page
    int page;  // page of the contents it stands on, from 0
};

// Layout units. The title height is reserved only on the first contents page, and a chapter line
// gets kChapterGap above it.
constexpr double kContentsTitleHeight = 56;
constexpr double kChapterGap = 10;
constexpr double kChapterLine = 20;
constexpr double kSectionLine = 17;

// Places the contents' lines on as many pages as they need.
QList<Entry> placeContents(const QList<Heading>& headings, const Page& page, int& pages) {
    QList<Entry> entries;
    const double bottom = page.height - page.marginBottom;
    // With a marginTop of 96, the first chapter's baseline is 96 + 56 + 10 + 20 = 182.
    double y = page.marginTop + kContentsTitleHeight;
    int at = 0;
    for (const Heading& h : headings) {
        const double step = h.level == 1 ? kChapterGap + kChapterLine : kSectionLine;
        // An entry that would pass the bottom starts the next page at marginTop, with no title
        // space there. Each page gets at least one entry.
        if (y + step > bottom) {
            ++at;
            y = page.marginTop;
        }
        y += step;
        entries.append({&h, y, at});
    }
    // With no headings, one contents page still results, holding only the title.
    pages = at + 1;
    return entries;
}

// Draws every kind of page through one QPainter bound to the writer. begin must succeed before any
// page is drawn, newPage goes between pages, and end closes the painter. Coordinates are kept in
// layout units and converted through u_ at the moment of drawing.
class Printer {
  public:
    // Units reads the writer's resolution here, so the resolution must be set before construction,
    // as writePdf does.
    Printer(QPdfWriter& writer, const Source& source, const Page& page)
        : writer_(writer), source_(source), page_(page), u_{writer.resolution() / Page::kDpi} {}

    bool begin() { return painter_.begin(&writer_); }
    void newPage() { writer_.newPage(); }
    void end() { painter_.end(); }

    // The picture is 95 mm high, with its width taken from the SVG's aspect ratio, and centred
    // across the page. An invalid SVG is skipped and the rest is still drawn.
    void titlePage(const QString& pictureSvg) {
        QSvgRenderer picture(pictureSvg);
        const double w = page_.width;
        if (picture.isValid()) {
            const QSizeF size = picture.defaultSize();
            const double h = Page::mm(95);
            const double pw = h * size.width() / size.height();
            picture.render(&painter_, u_(QRectF((w - pw) / 2, Page::mm(38), pw, h)));
        }
        // Two accent rules, 2.5 layout units thick at 150 mm and 198 mm, frame the title and
        // subtitle.
        painter_.fillRect(u_(QRectF(page_.marginLeft, Page::mm(150), page_.contentWidth(), 2.5)), kAccent);
        centred(source_.meta[QStringLiteral("title")], font(36, true), Page::mm(172), kAccent);
        centred(source_.meta[QStringLiteral("subtitle")], font(16), Page::mm(188), Qt::black);
        painter_.fillRect(u_(QRectF(page_.marginLeft, Page::mm(198), page_.contentWidth(), 2.5)), kAccent);
        centred(source_.meta[QStringLiteral("edition")], font(11), Page::mm(212), kGrey);
    }

    void contentsPage(const QList<Entry>& entries, int index, int firstTextPage, int number) {
        // An empty chapter leaves the right side of the header blank.
        header(QString());
        // The title is drawn only on the first contents page, matching the space placeContents
        // reserved there.
        if (index == 0) {
            painter_.setFont(font(20, true));
            painter_.setPen(kAccent);
            painter_.drawText(QPointF(u_(page_.marginLeft), u_(page_.marginTop + 26)),
                              source_.meta[QStringLiteral("contents")]);
        }
        const double left = page_.marginLeft;
        const double right = page_.width - page_.marginRight;
        for (const Entry& e : entries) {
            if (e.page != index) continue;
            const bool chapter = e.heading->level == 1;
            const QFont f = font(chapter ? 11 : 10, chapter);
            // Metrics on the writer give widths in writer units, so they can be mixed with u_
            // coordinates.
            const QFontMetricsF fm(f, &writer_);
            painter_.setFont(f);
            painter_.setPen(chapter ? kAccent : QColor(Qt::black));
            // Text page 0 prints as firstTextPage; with one contents page, that is 3.
            const QString num = QString::number(firstTextPage + e.heading->page);
            const double x = u_(chapter ? left : left + 18);
            const double numX = u_(right) - fm.horizontalAdvance(num);
            // The title is shortened so that at least 30 layout units remain before the page
            // number for the leader dots.
            const QString title = fm.elidedText(e.heading->text, Qt::ElideRight, numX - x - u_(30));
            painter_.drawText(QPointF(x, u_(e.y)), title);
            painter_.drawText(QPointF(numX, u_(e.y)), num);
            // Leader dots between the title and the number.
            const double dotsFrom = x + fm.horizontalAdvance(title) + u_(6);
            const double dotsTo = numX - u_(6);
            const double dot = fm.horizontalAdvance(QStringLiteral(" ."));
            if (dotsTo - dotsFrom > dot) {
                // The dots are laid out from dotsTo backwards, so every line's dots end at the
                // same x. A 100-unit span with a 7-unit " ." gives 14 dots, starting 2 units after
                // dotsFrom.
                const int n = int((dotsTo - dotsFrom) / dot);
                painter_.setPen(kGrey);
                painter_.drawText(QPointF(dotsTo - n * dot, u_(e.y)), QStringLiteral(" .").repeated(n));
            }
        }
        footer(number);
    }

    // The document is laid out as one tall strip of pages, each page_.height high. Index 2 shifts
    // the strip up by two page heights and clips to the band from 2 × height to 3 × height, so
    // only that page is drawn.
    void textPage(QTextDocument& doc, int index, const QString& chapter, int number) {
        header(chapter);
        painter_.save();
        // The scale is applied before the translation, so the translation and the clip are in
        // layout units.
        painter_.scale(u_.scale, u_.scale);
        painter_.translate(0, -index * page_.height);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = QRectF(0, index * page_.height, page_.width, page_.height);
        ctx.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter_, ctx);
        // Restoring before the footer puts the painter back in writer units for the header and
        // footer helpers.
        painter_.restore();
        footer(number);
    }

  private:
    // The baseline is given in layout units; the x is worked out in writer units from the measured
    // width.
    void centred(const QString& text, const QFont& f, double baseline, const QColor& colour) {
        const QFontMetricsF fm(f, &writer_);
        painter_.setFont(f);
        painter_.setPen(colour);
        painter_.drawText(QPointF((u_(page_.width) - fm.horizontalAdvance(text)) / 2, u_(baseline)), text);
    }

    void header(const QString& chapter) {
        // The header baseline sits 9 mm above the top margin, with an accent rule 4 layout units
        // below it.
        const double y = page_.marginTop - Page::mm(9);
        const QFont f = font(8.5);
        const QFontMetricsF fm(f, &writer_);
        painter_.setFont(f);
        painter_.setPen(kGrey);
        painter_.drawText(QPointF(u_(page_.marginLeft), u_(y)), source_.meta[QStringLiteral("header")]);
        // The chapter is cut to half the content width and right-aligned at the right margin.
        const QString right = fm.elidedText(chapter, Qt::ElideRight, u_(page_.contentWidth() / 2));
        painter_.drawText(QPointF(u_(page_.width - page_.marginRight) - fm.horizontalAdvance(right), u_(y)), right);
        painter_.fillRect(u_(QRectF(page_.marginLeft, y + 4, page_.contentWidth(), 0.8)), kAccent);
    }

    void footer(int number) {
        // The footer baseline sits 12 mm below the bottom margin's edge, with a grey rule 14
        // layout units above it.
        const double y = page_.height - page_.marginBottom + Page::mm(12);
        painter_.fillRect(u_(QRectF(page_.marginLeft, y - 14, page_.contentWidth(), 0.6)), kGrey);
        centred(source_.meta[QStringLiteral("page")] + QLatin1Char(' ') + QString::number(number),
                font(9), y, kGrey);
    }

    QPdfWriter& writer_;
    const Source& source_;
    const Page& page_;
    Units u_;
    QPainter painter_;
};

}  // namespace

bool writePdf(const Source& source, const Page& page, Text& text, const QString& pictureSvg,
              const QString& outPath, QString& error) {
    // The file is the tool's, so that it is closed before the outline is appended.
    QFile out(outPath);
    // Truncate empties an existing file, so no earlier PDF's bytes are left after a shorter write.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot write %1").arg(outPath);
        return false;
    }
    QPdfWriter writer(&out);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Zero margins let page coordinates start at the paper's edge, which Units relies on.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Set before the Printer is built, because Units reads it.
    writer.setResolution(1200);
    writer.setTitle(source.meta[QStringLiteral("header")]);
    writer.setCreator(QStringLiteral("kvrmanual"));

    int contentsPages = 0;
    // The contents are placed before anything is drawn, because the text pages' numbers depend on
    // how many contents pages there are.
    const QList<Entry> entries = placeContents(text.headings, page, contentsPages);
    const int firstTextPage = 2 + contentsPages;  // numbers from 1: the title page is 1

    Printer printer(writer, source, page);
    if (!printer.begin()) {
        error = QStringLiteral("cannot write %1").arg(outPath);
        return false;
    }
    printer.titlePage(pictureSvg);
    for (int i = 0; i < contentsPages; ++i) {
        printer.newPage();
        // The contents pages are numbered 2, 3, ... straight after the title page.
        printer.contentsPage(entries, i, firstTextPage, 2 + i);
    }
    QString chapter;
    qsizetype next = 0;
    for (int i = 0; i < text.pageCount; ++i) {
        // Headings must be in page order. The chapter is the last level-1 heading starting on or
        // before page i; pages before the first chapter have an empty header.
        while (next < text.headings.size() && text.headings[next].page <= i) {
            if (text.headings[next].level == 1) chapter = text.headings[next].text;
            ++next;
        }
        printer.newPage();
        printer.textPage(*text.document, i, chapter, firstTextPage + i);
    }
    printer.end();
    // A failed flush is reported as a failed write, before the outline is added.
    if (!out.flush()) {
        error = QStringLiteral("cannot write %1").arg(outPath);
        return false;
    }
    out.close();

    // The outline: the contents, then each chapter with its sections, where it stands.
    QList<OutlineEntry> outline = {{1, source.meta[QStringLiteral("contents")], 1, 0}};
    const double toPoints = 72.0 / Page::kDpi;
    for (const Heading& h : text.headings)
        outline.append({h.level, h.text, firstTextPage - 1 + h.page, h.top * toPoints});
    return addOutline(outPath, outline, error);
}

}  // namespace manual
