#include "registry/userlistreport.h"

#include "base/lingua.h"
#include "base/routines.h"

namespace kvr {

namespace {

constexpr int kTableChars = 87;
constexpr int kRuleOffset = 30;
constexpr int kSideMargin = 200;
// The right borders of the nine columns, in characters from the table's left edge.
constexpr int kColumnEnds[] = {9, 12, 15, 18, 21, 38, 55, 72, 87};
constexpr int kNumbersEnd = 21;  // the shaded number and channel columns
constexpr int kTextsEnd = 72;    // the shaded disabled column starts after the note
constexpr int kContinuationTop = 400;
constexpr quint32 kShading = 0xE0E0E0;
// The header is two lines and this much more high, its lines half of it below its top rule.
constexpr int kHeaderPadding = 100;

QString space() {
    return QStringLiteral(" ");
}

struct Table {
    int th;
    int left;
    int right;
    int numbersRight;
    int disabledLeft;
};

void shade(ReportDevice& d, int x1, int y1, int x2, int y2, int border) {
    d.setFillStyle(FillStyle::Solid);
    d.setFillColor(kShading);
    d.setDrawWidth(border);
    d.box(x1, y1, x2, y2);
    d.setFillStyle(FillStyle::Transparent);
    d.setFillColor(0);
}

int headerBottom(const Table& t, int top) {
    return top + 2 * t.th + kHeaderPadding;
}

// The shaded header with its two lines, from `top`; the position is left at its bottom.
void printHeader(ReportDevice& d, const UserReportTexts& texts, const Table& t, int top) {
    d.setFontBold(true);
    shade(d, t.left, top, t.right, headerBottom(t, top), 1);
    d.setDrawWidth(3);
    d.line(t.left, top, t.right, top);
    d.setY(top + kHeaderPadding / 2);
    d.setX(t.left);
    d.print(texts.header1);
    d.setX(t.left);
    d.print(texts.header2);
    d.setY(headerBottom(t, top));
    d.setDrawWidth(1);
    d.setFontBold(false);
}

// The rules of the page, drawn over the rows' shading: the header's bottom rule, the left edge
// and the nine column rules from the header's top to `bottom`, and the line under the last row.
void closePage(ReportDevice& d, const UserReportTexts& texts, const Table& t, int top,
               int bottom, int page) {
    d.setDrawWidth(3);
    d.line(t.left, headerBottom(t, top), t.right, headerBottom(t, top));
    d.setDrawWidth(1);
    d.line(t.left, top, t.left, bottom);
    for (const int k : kColumnEnds) {
        const int x = t.left + spaces(d, k) + kRuleOffset;
        d.line(x, top, x, bottom);
    }
    d.line(t.left, bottom, t.right, bottom);
    printPageNumber(d, texts.pagina, page, d.printableHeight() - t.th, 8);
}

}  // namespace

UserReportTexts UserReportTexts::current() {
    const auto [numero1, numero2] = splitAtFirstSpace(L(u"Numero Utente"));
    const auto [cognome1, cognome2] = splitAtFirstSpace(L(u"Cognome Utente"));
    const auto [nome1, nome2] = splitAtFirstSpace(L(u"Nome Utente"));
    const auto [info1, info2] = splitAtFirstSpace(L(u"Informazioni Aggiuntive"));
    UserReportTexts t;
    t.title = L(u"Lista Utenti").toUpper();
    t.header1 = space() + Centra(numero1, 8) + space() + Centra(L(u"Canali").toUpper(), 11) +
                space() + Centra(cognome1, 16) + space() + Centra(nome1, 16) + space() +
                Centra(info1, 16) + space() + Centra(L(u"Disabilitato"), 14);
    t.header2 = space() + Centra(numero2, 8) + QStringLiteral("  A  B  C  D ") +
                Centra(cognome2, 16) + space() + Centra(nome2, 16) + space() + Centra(info2, 16);
    t.pagina = L(u"Pagina");
    return t;
}

QString userReportNumbers(const UserRow& r) {
    QString s = rightField(r.NumUte, 9) + space();
    for (const QString* ch : {&r.ChA, &r.ChB, &r.ChC, &r.ChD}) s += rightField(*ch, 2) + space();
    return s;
}

QString userReportTexts(const UserRow& r) {
    return fitField(r.Cognome, 16) + space() + fitField(r.Nome, 16) + space() +
           fitField(r.Note, 16) + space() + QString(7, u' ') + fitField(r.UteAb, 1);
}

Status layUserReport(ReportDevice& d, const UserReportTexts& texts,
                     const std::vector<UserRow>& rows, ReportControl& control) {
    if (rows.empty()) return Status::ok();
    d.setFontName(QStringLiteral("Courier New"));
    d.setFontSize(10);
    d.fitWidth(spaces(d, kTableChars) + kRuleOffset + 2 * kSideMargin);
    printTitle(d, texts.title);

    Table t{};
    t.th = d.textHeight();
    const int width = spaces(d, kTableChars);
    t.left = (d.printableWidth() - width) / 2;
    t.right = t.left + width + kRuleOffset;
    t.numbersRight = t.left + spaces(d, kNumbersEnd) + kRuleOffset;
    t.disabledLeft = t.left + spaces(d, kTextsEnd) + kRuleOffset;

    int page = 1;
    int top = d.y();
    printHeader(d, texts, t, top);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (control.stop) return Status(Code::Cancelled);
        if (!d.status()) return d.status();
        const int rowTop = d.y();
        shade(d, t.left, rowTop, t.numbersRight, rowTop + 2 * t.th, 0);
        shade(d, t.disabledLeft, rowTop, t.right, rowTop + 2 * t.th, 0);
        // The row's line half a line into its band, clear of the rule above.
        const int textY = rowTop + t.th / 2;
        const QString numbers = userReportNumbers(rows[i]);
        d.setFontBold(true);
        d.setY(textY);
        d.setX(t.left);
        d.print(numbers);
        const int textsX = t.left + d.textWidth(numbers);
        d.setFontBold(false);
        d.setY(textY);
        d.setX(textsX);
        d.print(userReportTexts(rows[i]));
        d.setY(rowTop + 2 * t.th);
        control.rowsDone = int(i + 1);
        // A new page only for a row still to come: a report never ends on a page without rows.
        const bool full = d.y() + 3 * t.th > d.printableHeight() - t.th - 100;
        if (full && i + 1 < rows.size()) {
            closePage(d, texts, t, top, d.y(), page);
            d.newPage();
            d.setY(kContinuationTop);
            d.setX(0);
            top = kContinuationTop;
            printHeader(d, texts, t, top);
            ++page;
        }
    }
    closePage(d, texts, t, top, d.y(), page);
    return d.endDoc();
}

}  // namespace kvr
