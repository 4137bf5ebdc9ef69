#pragma once
// kvrmanual: turns a manual written in Markdown into a printed A4 PDF with a title page, a
// table of contents with page numbers, a running header and numbered pages.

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

// One heading of the text, with the page (from 0, in the text's own pages) it stands on.
struct Heading {
    int level = 1;
    QString text;
    int page = 0;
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

// Writes the PDF: a title page with the picture `pictureSvg`, the contents, then the text.
bool writePdf(const Source& source, const Page& page, Text& text, const QString& pictureSvg,
              const QString& outPath, QString& error);

}  // namespace manual
