#include "events/eventreport.h"

#include "base/lingua.h"
#include "base/routines.h"
#include "events/userdirectory.h"

namespace kvr {

namespace {

constexpr int kMargin = 200;  // M: the table's left edge
constexpr int kRuleOffset = 30;
constexpr int kRowChars = 93;
// The right borders of the columns, in characters from the left margin.
constexpr int kColumnEnds[] = {9, 25, 41, 55, 59, 73, 84, 93};
// The "site / unit" column in front, and the space after it.
constexpr int kPlaceChars = 20;
constexpr int kPlaceOffset = kPlaceChars + 1;
constexpr int kContinuationTop = 400;
constexpr quint32 kShading = 0xE0E0E0;
constexpr double kCriteriaSize = 9;

QString space() {
    return QStringLiteral(" ");
}

// Where the table is drawn on the page: its edges and the height of a line, at 10 points.
struct Table {
    int th;     // TH
    int right;  // R
    std::vector<int> columns;
};

Table measure(ReportDevice& d, bool places) {
    Table t{};
    const int offset = places ? kPlaceOffset : 0;
    t.th = d.textHeight();
    t.right = spaces(d, kRowChars + offset) + kMargin + kRuleOffset;
    if (places) t.columns.push_back(spaces(d, kPlaceChars) + kMargin + kRuleOffset);
    for (const int end : kColumnEnds)
        t.columns.push_back(spaces(d, end + offset) + kMargin + kRuleOffset);
    return t;
}

// The criteria under the title, from the table's left edge, in a smaller size than the rows,
// and an empty line after them.
void printCriteria(ReportDevice& d, const QStringList& criteria) {
    if (criteria.isEmpty()) return;
    d.setFontSize(kCriteriaSize);
    for (const QString& line : criteria) {
        d.setX(kMargin);
        d.print(line);
    }
    d.setFontSize(10);
    d.print();
}

// Draws the shaded header with its two lines at text position `y`; returns the table's top.
// The position is left one line below the header's bottom rule, which `bottomRule` receives.
int printHeader(ReportDevice& d, const EventReportTexts& texts, const Table& t, int y,
                int* bottomRule) {
    d.setFontBold(true);
    const int top = y - 100;
    d.setFillStyle(FillStyle::Solid);
    d.setFillColor(kShading);
    d.setDrawWidth(1);
    d.box(kMargin, top, t.right, top + 2 * t.th);
    d.setFillStyle(FillStyle::Transparent);
    d.setFillColor(0);
    d.setDrawWidth(3);
    d.line(kMargin, top, t.right, top);
    d.setY(top);
    d.setX(kMargin);
    d.print(texts.header1);
    d.setX(kMargin);
    d.print(texts.header2);
    *bottomRule = d.y();
    d.line(kMargin, d.y(), t.right, d.y());
    d.print();
    d.setFontBold(false);
    d.setDrawWidth(1);
    return top;
}

// The vertical rules of the page from the table's top to its bottom, and the page's footer.
void closePage(ReportDevice& d, const EventReportTexts& texts, const Table& t, int top,
               int bottom, int page) {
    d.setDrawWidth(1);
    d.line(kMargin, top, kMargin, bottom);
    for (const int x : t.columns) d.line(x, top, x, bottom);
    const int footer = d.printableHeight() - t.th;
    printPageNumber(d, texts.pagina, page, footer, 10);
    d.setY(footer);
    d.line(kMargin, footer - 100, d.printableWidth() - kMargin, footer - 100);
}

}  // namespace

EventReportTexts EventReportTexts::current(const QString& title, const QStringList& criteria,
                                           bool places) {
    const auto [numero1, numero2] = splitAtFirstSpace(L(u"Numero Utente"));
    const auto [cognome1, cognome2] = splitAtFirstSpace(L(u"Cognome Utente"));
    const auto [nome1, nome2] = splitAtFirstSpace(L(u"Nome Utente"));
    const QString disabilitato = L(u"Disabilitato");
    const QString ch = L(u"CH");
    EventReportTexts t;
    t.title = title.toUpper();
    t.criteria = criteria;
    // Centred as Centra does: a caption longer than its column is printed whole.
    t.header1 = space() + Centra(numero1, 8) + space() + Centra(cognome1, 15) + space() +
                Centra(nome1, 15) + space() + Centra(disabilitato, 13) + space() + Centra(ch, 3) +
                space() + Centra(ch, 13) + space() + Centra(L(u"Data"), 10) + space() +
                Centra(L(u"Ora"), 8);
    t.header2 = space() + Centra(numero2, 8) + space() + Centra(cognome2, 15) + space() +
                Centra(nome2, 15) + space() + QString(13, u' ') + space() + QString(3, u' ') +
                space() + Centra(disabilitato, 13);
    t.pagina = L(u"Pagina");
    t.places = places;
    if (places) {
        t.header1 = Centra(L(u"Sito"), kPlaceChars) + space() + t.header1;
        t.header2 = Centra(L(u"Unità"), kPlaceChars) + space() + t.header2;
    }
    return t;
}

QStringList searchCriteriaLines(const SearchCriteria& c, const UserDirectory& users) {
    const QString gap = QString(3, u' ');
    const auto filter = [](FiltroAbilitazione f) {
        switch (f) {
            case FiltroAbilitazione::SoloAbilitati:
                return L(u"Solo abilitati");
            case FiltroAbilitazione::SoloDisabilitati:
                return L(u"Solo disabilitati");
            case FiltroAbilitazione::Tutti:
                break;
        }
        return L(u"Tutti");
    };
    QString user = L(u"Tutti");
    if (!c.numUte.isEmpty()) {
        user = c.numUte;
        if (const UserDirectory::Names* names = users.names(c.numUte.toUtf8())) {
            const QString name =
                (QString::fromUtf8(names->cognome) + space() + QString::fromUtf8(names->nome))
                    .simplified();
            if (!name.isEmpty()) user += space() + name;
        }
    }
    return {
        L(u"Dalla data:") + space() + c.dataOrig + gap + L(u"alla data:") + space() + c.dataFine,
        L(u"Ora inizio:") + space() + c.oraIn + gap + L(u"ora fine:") + space() + c.oraFine,
        L(u"Numero utente:") + space() + user,
        L(u"Utenti:") + space() + filter(c.utenti) + gap + L(u"Canali:") + space() +
            filter(c.canali)};
}

QStringList lastEventsCriteriaLines(const std::vector<EventReportRow>& rows) {
    if (rows.empty()) return {};
    return {L(u"Giorno: ") + rows.front().Data + QString(3, u' ') + L(u"Numero eventi:") + space() +
            QString::number(rows.size())};
}

QString eventReportLine(const EventReportRow& r, bool places) {
    const QString place =
        places ? fitField(r.Sito + QStringLiteral(" / ") + r.Unita, kPlaceChars) + space()
               : QString();
    return place + rightField(r.NumUte, 9) + space() + fitField(r.Cognome, 15) + space() +
           fitField(r.Nome, 15) + space() + centredField(r.AbUte, 13) + space() +
           centredField(r.Canale, 3) + space() + centredField(r.AbCh, 13) + space() +
           fitField(r.Data, 10) + space() + fitField(r.Ora, 8);
}

int eventReportWidth(ReportDevice& d, bool places) {
    d.setFontName(QStringLiteral("Courier New"));
    d.setFontSize(10);
    return spaces(d, kRowChars + (places ? kPlaceOffset : 0)) + kRuleOffset + 2 * kMargin;
}

Status layEventReport(ReportDevice& d, const EventReportTexts& texts,
                      const std::vector<EventReportRow>& rows, ReportControl& control) {
    if (rows.empty()) return Status::ok();
    // A page narrower than the table is scaled down as a whole, before anything is drawn.
    d.fitWidth(eventReportWidth(d, texts.places));
    printTitle(d, texts.title);
    const Table t = measure(d, texts.places);
    printCriteria(d, texts.criteria);

    int page = 1;
    int previousRule = 0;
    int top = printHeader(d, texts, t, d.y(), &previousRule);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (control.stop) return Status(Code::Cancelled);
        if (!d.status()) return d.status();
        const int textY = d.y();
        const int rule = previousRule + 2 * t.th;
        d.setX(kMargin);
        d.setY(textY);
        d.print(eventReportLine(rows[i], texts.places));
        d.line(kMargin, rule, t.right, rule);
        previousRule = rule;
        d.print();
        control.rowsDone = int(i + 1);
        // A new page only for a row still to come: a report never ends on a page without rows.
        const bool full = d.printableHeight() - t.th - 100 < previousRule + 3 * t.th;
        if (full && i + 1 < rows.size()) {
            closePage(d, texts, t, top, previousRule, page);
            d.newPage();
            d.setY(kContinuationTop);
            d.setX(0);
            top = printHeader(d, texts, t, kContinuationTop, &previousRule);
            ++page;
        }
    }
    closePage(d, texts, t, top, d.y() - t.th, page);
    return d.endDoc();
}

}  // namespace kvr
