/*
 * Builds fixed-width fields counted in printed characters over printedLength and firstChars, so a
 * surrogate pair is one character and is never split, and prints the title and page number through
 * the device's font and position calls.
 */
#include "base/report.h"

namespace kvr {

int printedLength(const QString& text) {
    int n = 0;
    // Every unit but a low surrogate counts, so a pair counts once.
    for (const QChar c : text)
        if (!c.isLowSurrogate()) ++n;
    return n;
}

QString firstChars(const QString& text, int n) {
    qsizetype i = 0;
    // A high surrogate with a unit after it advances two units as one character.
    for (int taken = 0; i < text.size() && taken < n; ++taken)
        i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    return text.left(i);
}

QString fitField(const QString& text, int n) {
    const QString cut = firstChars(text, n);
    return cut + QString(n - printedLength(cut), QLatin1Char(' '));
}

QString rightField(const QString& text, int n) {
    // The last n characters: drop from the front what is too many.
    const int extra = printedLength(text) - n;
    if (extra <= 0) return QString(-extra, QLatin1Char(' ')) + text;
    // "abcdef" in 4 gives extra 2, so the first 2 characters are dropped, giving "cdef"; "ab" in 4
    // gives "  ab".
    return text.mid(firstChars(text, extra).size());
}

QString centredField(const QString& text, int n) {
    const QString cut = firstChars(text, n);
    // Centra counts UTF-16 units; pad by printed characters instead.
    const int padding = n - printedLength(cut);
    // The odd space goes to the right: "abc" in 6 leaves padding 3, one space before and two
    // after.
    return QString(padding / 2, QLatin1Char(' ')) + cut +
           QString(padding - padding / 2, QLatin1Char(' '));
}

std::pair<QString, QString> splitAtFirstSpace(const QString& caption) {
    const qsizetype space = caption.indexOf(QLatin1Char(' '));
    if (space < 0) return {caption, QString()};
    return {caption.left(space), caption.mid(space + 1)};
}

void printTitle(ReportDevice& d, const QString& title) {
    d.print();
    d.print();
    d.setFontName(QStringLiteral("Courier New"));
    d.setFontSize(16);
    d.setFontBold(true);
    // Measured after the 16-point bold font is set, and centred on the full page width.
    d.setX((d.pageWidth() - d.textWidth(title)) / 2);
    d.print(title);
    d.print();
    d.print();
    d.setFontBold(false);
    d.setFontSize(10);
}

void printPageNumber(ReportDevice& d, const QString& label, int page, int y, double measureSize) {
    const QString text = label + QLatin1Char(' ') + QString::number(page);
    d.setFontSize(measureSize);
    d.setY(y);
    d.setX(d.printableWidth() - d.textWidth(text + QStringLiteral("  ")));
    d.setFontSize(8);
    d.print(text);
    d.setFontSize(10);
}

int spaces(ReportDevice& d, int n) {
    return d.textWidth(QString(n, QLatin1Char(' ')));
}

}  // namespace kvr
