// Reading a manual's source and laying its text out on A4 pages.

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <cmath>

#include "manual.h"

namespace manual {

namespace {

const QColor kHeadingColour(0x1d, 0x4f, 0x8c);
const QColor kNoteBackground(0xee, 0xf3, 0xfa);
const QColor kCodeBackground(0xf2, 0xf2, 0xf2);
const QColor kTableHeader(0xe0, 0xe0, 0xe0);
const QColor kCaptionColour(0x55, 0x55, 0x55);

// The default font of the whole text. Hinting is off so that, with design metrics switched on in
// layOut, glyph widths follow the font's design rather than the screen's pixel grid.
QFont baseFont() {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(10.5);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// Applies `fmt` to every character of a block.
void mergeBlockText(const QTextBlock& block, const QTextCharFormat& fmt) {
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.mergeCharFormat(fmt);
}

void setBlockFormat(const QTextBlock& block, const QTextBlockFormat& fmt) {
    QTextCursor(block).setBlockFormat(fmt);
}

// A picture is a single object replacement character, so only a block holding nothing but that
// character counts; a picture inside running text does not.
bool isPictureBlock(const QTextBlock& block) {
    const QString t = block.text();
    return t.size() == 1 && t[0] == QChar::ObjectReplacementCharacter;
}

// An empty or blank block is never a caption. Fragments of whitespace alone are skipped, so plain
// spaces between italic words do not spoil it.
bool isAllItalic(const QTextBlock& block) {
    if (block.text().trimmed().isEmpty()) return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.text().trimmed().isEmpty() && !f.charFormat().fontItalic()) return false;
    }
    return true;
}

// Loads every picture the text names, as a resource of the document, sized to the page:
// a screenshot keeps its size on screen (one pixel a layout unit) unless wider than the text.
bool loadPictures(QTextDocument& doc, const Source& source, double maxWidth, QString& error) {
    // Positions and formats are gathered first and changed in a second loop, so the document is
    // not edited while its fragments are walked.
    struct Found {
        int position;
        QTextImageFormat format;
    };
    QList<Found> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                pictures.append({it.fragment().position(), it.fragment().charFormat().toImageFormat()});
    for (Found& p : pictures) {
        const QString name = p.format.name();
        // A picture's name is taken relative to the folder of the source file.
        const QString file = QFileInfo(source.folder + QLatin1Char('/') + name).absoluteFilePath();
        QImage image(file);
        if (image.isNull()) {
            error = QStringLiteral("picture not found or unreadable: %1").arg(file);
            return false;
        }
        // The image is registered under the name its format already carries, so the layout finds
        // it without reading the file again.
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        // Worked example: contentWidth is mm(168), about 635 units. A 1200×600 screenshot becomes
        // 635×317.5, while a 400×300 one keeps 400×300. The width is never zero here because a
        // null image was refused above.
        const double w = std::min<double>(image.width(), maxWidth);
        p.format.setWidth(w);
        p.format.setHeight(w * image.height() / image.width());
        QTextCursor c(&doc);
        c.setPosition(p.position);
        // The selection covers just the one replacement character, and its whole format is
        // replaced with the sized one.
        c.setPosition(p.position + 1, QTextCursor::KeepAnchor);
        c.setCharFormat(p.format);
    }
    return true;
}

void styleHeading(const QTextBlock& block, int level, bool first) {
    QTextBlockFormat bf = block.blockFormat();
    // The size is set whole: a size adjustment left in the format would win over it.
    QTextCharFormat cf = block.begin().atEnd() ? block.charFormat() : block.begin().fragment().charFormat();
    cf.clearProperty(QTextFormat::FontSizeAdjustment);
    cf.setFontWeight(QFont::Bold);
    cf.setForeground(level <= 2 ? kHeadingColour : QColor(Qt::black));
    switch (level) {
        case 1:
            cf.setFontPointSize(20);
            bf.setTopMargin(0);
            bf.setBottomMargin(14);
            // Any block other than a table cell clears `first`. Only a chapter heading with
            // nothing but tables before it skips the break, so the text does not open with a blank
            // page.
            if (!first) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            break;
        case 2:
            cf.setFontPointSize(14);
            bf.setTopMargin(16);
            bf.setBottomMargin(5);
            break;
        default:
            cf.setFontPointSize(11.5);
            bf.setTopMargin(11);
            bf.setBottomMargin(3);
            break;
    }
    setBlockFormat(block, bf);
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.setCharFormat(cf);
}

void styleTable(QTextTable* table) {
    QTextTableFormat tf = table->format();
    tf.setBorder(0.6);
    tf.setBorderBrush(QColor(0x88, 0x88, 0x88));
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellPadding(4);
    tf.setCellSpacing(0);
    tf.setTopMargin(4);
    tf.setBottomMargin(10);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    tf.setHeaderRowCount(1);
    // Columns share the width by the length of their longest text (within limits), so a
    // column of short names leaves room to a column of explanations.
    QList<double> weights;
    for (int col = 0; col < table->columns(); ++col) {
        // Each weight is a column's longest cell text, at least 4 and at most 70. For example,
        // columns whose longest texts are 6 and 50 get 10.7% and 89.3%, and a cell of 200
        // characters counts as 70. Because every weight is at least 4, total is never zero.
        qsizetype longest = 4;
        for (int row = 0; row < table->rows(); ++row) {
            const QTextTableCell cell = table->cellAt(row, col);
            QTextCursor c = cell.firstCursorPosition();
            c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
            longest = std::max(longest, c.selectedText().size());
        }
        weights.append(double(std::min<qsizetype>(longest, 70)));
    }
    double total = 0;
    for (double w : weights) total += w;
    QList<QTextLength> widths;
    for (double w : weights) widths.append(QTextLength(QTextLength::PercentageLength, 100 * w / total));
    tf.setColumnWidthConstraints(widths);
    table->setFormat(tf);
    // The Markdown reader may open a cell with an empty paragraph: it would push the cell's
    // text one line down.
    for (int row = 0; row < table->rows(); ++row) {
        for (int col = 0; col < table->columns(); ++col) {
            const QTextTableCell cell = table->cellAt(row, col);
            QTextCursor c = cell.firstCursorPosition();
            // Each deleteChar on an empty block removes its paragraph separator, merging it with
            // the next block. The position test stops at the cell's last block, so a cell's last
            // paragraph is kept even when empty.
            while (c.block().text().isEmpty() &&
                   c.block().position() + c.block().length() <= cell.lastCursorPosition().position())
                c.deleteChar();
        }
    }
    // The background goes on the cell. The bold is merged, so italics or code inside a header cell
    // keep their own format.
    for (int col = 0; col < table->columns(); ++col) {
        QTextTableCell cell = table->cellAt(0, col);
        QTextCharFormat cf = cell.format();
        cf.setBackground(kTableHeader);
        cell.setFormat(cf);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCursor c = cell.firstCursorPosition();
        c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        c.mergeCharFormat(bold);
    }
}

// Styles every block: headings, paragraphs, lists, notes (quotes), code, pictures, tables.
void style(QTextDocument& doc) {
    bool first = true;
    // True only for the block right after a picture block, so only that block can become a
    // caption.
    bool afterPicture = false;
    // A set, because every block of a table reports the same table. Tables are styled after the
    // walk since styleTable deletes blocks, which would disturb the walk.
    QSet<QTextTable*> tables;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        if (QTextTable* t = QTextCursor(b).currentTable()) {
            tables.insert(t);
            bf.setTopMargin(0);
            bf.setBottomMargin(0);
            setBlockFormat(b, bf);
            continue;
        }
        if (const int level = bf.headingLevel(); level > 0) {
            styleHeading(b, level, first);
            first = false;
            afterPicture = false;
            continue;
        }
        first = false;
        // The paragraph values here are the defaults that the code, note and picture cases below
        // overwrite. Notes come after code, so a code block inside a quote takes the note's
        // margins and background.
        bf.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        bf.setTopMargin(0);
        bf.setBottomMargin(b.textList() ? 3 : 7);
        if (bf.hasProperty(QTextFormat::BlockCodeFence) ||
            bf.hasProperty(QTextFormat::BlockCodeLanguage)) {
            bf.setBackground(kCodeBackground);
            bf.setLeftMargin(10);
            bf.setBottomMargin(0);
            bf.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        }
        if (bf.property(QTextFormat::BlockQuoteLevel).toInt() > 0) {
            bf.setBackground(kNoteBackground);
            bf.setLeftMargin(12);
            bf.setRightMargin(12);
            bf.setTopMargin(2);
            bf.setBottomMargin(9);
        }
        // A picture's values replace everything set above, and the picture skips the caption test.
        if (isPictureBlock(b)) {
            bf.setAlignment(Qt::AlignHCenter);
            bf.setTopMargin(6);
            bf.setBottomMargin(4);
            bf.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            setBlockFormat(b, bf);
            afterPicture = true;
            continue;
        }
        // An all-italic paragraph straight after a picture becomes its caption: centred, smaller
        // and grey.
        if (afterPicture && isAllItalic(b)) {
            bf.setAlignment(Qt::AlignHCenter);
            bf.setBottomMargin(12);
            QTextCharFormat cf;
            cf.setFontPointSize(9);
            cf.setForeground(kCaptionColour);
            mergeBlockText(b, cf);
        }
        afterPicture = false;
        setBlockFormat(b, bf);
    }
    for (QTextTable* t : tables) styleTable(t);

    // Program texts (file names, keys) in the fixed-pitch face.
    QList<QPair<int, int>> fixed;
    // Gathered first for the same reason as the pictures. The merge changes only family and size,
    // so bold or italic code keeps its weight and slant.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().fontFixedPitch())
                fixed.append({it.fragment().position(), it.fragment().length()});
    QTextCharFormat mono;
    mono.setFontFamilies({QStringLiteral("Liberation Mono")});
    mono.setFontPointSize(9.5);
    for (const auto& [pos, len] : fixed) {
        QTextCursor c(&doc);
        c.setPosition(pos);
        c.setPosition(pos + len, QTextCursor::KeepAnchor);
        c.mergeCharFormat(mono);
    }
}

// Qt lays a long document out in steps, between events; the tool has no event loop, so it
// asks for the whole layout before it reads any position.
void layOutWhole(QTextDocument& doc) {
    doc.documentLayout()->documentSize();
}

// The paged document stacks its pages one under another, so a top divided by the page height gives
// the page. For example, with a height of mm(297), about 1122.5, a top of 2300 is on page 2,
// counted from 0.
int pageOf(QAbstractTextDocumentLayout* layout, const QTextBlock& b, double pageHeight) {
    return int(std::floor(layout->blockBoundingRect(b).top() / pageHeight));
}

// A heading, or a picture, on the last lines of a page while what follows it starts the next
// page goes to the next page too. Repeated until nothing moves (a heading above a picture
// follows the picture).
void keepWithNext(QTextDocument& doc, const Page& page) {
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    // Each pass either moves a block or ends the loop. The bound of 50 caps the passes when moves
    // keep unsettling one another.
    for (int pass = 0; pass < 50; ++pass) {
        layOutWhole(doc);
        bool moved = false;
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
            const bool keeper = b.blockFormat().headingLevel() > 0 || isPictureBlock(b);
            const QTextBlock next = b.next();
            // The last block has nothing to keep it with, and blocks inside tables are left alone.
            if (!keeper || !next.isValid() || QTextCursor(b).currentTable()) continue;
            const int here = pageOf(layout, b, page.height);
            const double top = layout->blockBoundingRect(b).top() - here * page.height;
            // A block already at the top of its page is never pushed. A break there would gain
            // nothing, and it would keep `moved` true on every pass. The one unit is slack for
            // rounding.
            const bool atTop = top <= page.marginTop + b.blockFormat().topMargin() + 1;
            if (!atTop && pageOf(layout, next, page.height) > here) {
                QTextBlockFormat bf = b.blockFormat();
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                setBlockFormat(b, bf);
                moved = true;
            }
        }
        if (!moved) return;
    }
}

}  // namespace

bool readSource(const QString& path, Source& source, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    // Lines are split on newline and a trailing carriage return is dropped, so files with CRLF
    // line ends read the same.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
    if (lines.isEmpty() || lines[0] != QLatin1String("---")) {
        error = QStringLiteral("%1: no front matter (a first line ---)").arg(path);
        return false;
    }
    int i = 1;
    for (; i < lines.size() && lines[i] != QLatin1String("---"); ++i) {
        const qsizetype colon = lines[i].indexOf(QLatin1Char(':'));
        // Only a line with a key before its colon counts. A repeated key keeps its last value.
        if (colon > 0) source.meta[lines[i].left(colon).trimmed()] = lines[i].mid(colon + 1).trimmed();
    }
    if (i == lines.size()) {
        error = QStringLiteral("%1: front matter not closed by ---").arg(path);
        return false;
    }
    // The keys must be present, but their values may be empty.
    for (const char* key : {"title", "subtitle", "edition", "contents", "page", "header"}) {
        if (!source.meta.contains(QLatin1String(key))) {
            error = QStringLiteral("%1: front matter lacks '%2'").arg(path, QLatin1String(key));
            return false;
        }
    }
    // The Markdown is everything after the closing line of the front matter.
    source.markdown = lines.mid(i + 1).join(QLatin1Char('\n'));
    // Qt's Markdown reader drops a picture whose description is empty: give it one.
    source.markdown.replace(QLatin1String("![]("), QLatin1String("![picture]("));
    source.folder = QFileInfo(path).absolutePath();
    return true;
}

bool layOut(const Source& source, const Page& page, Text& text, QString& error) {
    text.document = std::make_unique<QTextDocument>();
    QTextDocument& doc = *text.document;
    doc.setDefaultFont(baseFont());
    doc.setUseDesignMetrics(true);
    doc.setMarkdown(source.markdown, QTextDocument::MarkdownDialectGitHub);

    // In a paged document, the root frame's margins are applied on every page, so they make each
    // page's text area.
    QTextFrameFormat root = doc.rootFrame()->frameFormat();
    root.setLeftMargin(page.marginLeft);
    root.setRightMargin(page.marginRight);
    root.setTopMargin(page.marginTop);
    root.setBottomMargin(page.marginBottom);
    doc.rootFrame()->setFrameFormat(root);
    doc.setPageSize(QSizeF(page.width, page.height));

    // Pictures get their sizes before styling and keepWithNext, since both read the layout that
    // those sizes change. Styling must come before keepWithNext because its margins and chapter
    // breaks move blocks.
    if (!loadPictures(doc, source, page.contentWidth(), error)) return false;
    style(doc);
    keepWithNext(doc, page);

    layOutWhole(doc);
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    // Headings are read after the final layout. Their top is measured from the top edge of their
    // own page.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int level = b.blockFormat().headingLevel();
        if (level == 1 || level == 2) {
            const int on = pageOf(layout, b, page.height);
            text.headings.append({level, b.text().simplified(), on,
                                  layout->blockBoundingRect(b).top() - on * page.height});
        }
    }
    text.pageCount = doc.pageCount();
    return true;
}

}  // namespace manual
