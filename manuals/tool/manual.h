#pragma once
// kvrmanual: turns a manual written in Markdown into a printed A4 PDF with a title page, a
// table of contents with page numbers, a running header, numbered pages and an outline (the
// bookmarks a PDF viewer shows as its contents pane).

#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

#include <QTextDocument>

namespace manual {

// A manual's source: the words of its front matter and its Markdown text.
//
//     ---
//     title: KVR220
//     subtitle: Manuale d'uso
//     ...
//     ---
//     # First chapter
struct Source {
    QMap<QString, QString> meta;  // title, subtitle, edition, contents, page
    QString markdown;
    QString folder;  // pictures are named relative to it
};

// Reads a source file; on failure returns false and says why in `error`.
bool readSource(const QString& path, Source& source, QString& error);

// One heading of the text, with the page (from 0, in the text's own pages) it stands on and
// its top on that page (layout units from the page's top edge).
struct Heading {
    int level = 1;
    QString text;
    int page = 0;
    double top = 0;
};

// Page geometry in the layout's units (points at 96 per inch, as Qt lays text out on screen).
struct Page {
    static constexpr double kDpi = 96.0;
    static double mm(double v) { return v * kDpi / 25.4; }
    double width = mm(210);
    double height = mm(297);
    double marginLeft = mm(22);
    double marginRight = mm(20);
    double marginTop = mm(24);
    double marginBottom = mm(22);
    double contentWidth() const { return width - marginLeft - marginRight; }
};

// The laid-out text of a manual.
struct Text {
    std::unique_ptr<QTextDocument> document;
    QList<Heading> headings;  // in order; level 1 and 2
    int pageCount = 0;
};

// Lays the Markdown out on pages: styles, pictures (an error when one is missing), chapters
// on new pages, headings and pictures kept with what follows them.
bool layOut(const Source& source, const Page& page, Text& text, QString& error);

// Writes the PDF: a title page with the picture `pictureSvg`, the contents, then the text; then
// its outline (addOutline): the contents page, and each chapter with its sections.
bool writePdf(const Source& source, const Page& page, Text& text, const QString& pictureSvg,
              const QString& outPath, QString& error);

// One entry of an outline: its level (1 at the top), its title, the page it opens (from 0, in
// the PDF's pages) and the height on that page to show at the top (points from the page's top).
struct OutlineEntry {
    int level = 1;
    QString title;
    int page = 0;
    double top = 0;
};

// Adds `entries` as the outline of the PDF at `path`, a file as QPdfWriter writes it (one
// cross-reference table, a flat page tree), by an incremental update: the file's bytes stay
// as they are and the new objects, a new catalog that names the outline and asks a viewer to
// show it, and their cross-reference section are appended. Level 2 entries go under the level
// 1 entry before them.
bool addOutline(const QString& path, const QList<OutlineEntry>& entries, QString& error);

}  // namespace manual
