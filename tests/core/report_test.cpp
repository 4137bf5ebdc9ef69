// The printed reports as laid out on a recording device: the event report and the user list
// as golden layouts, the page logic at its boundary, the fixed-width fields with names that do
// not fit, and a page too narrow for the table; the criteria an event report prints under its
// title, and their words in each language.

#include <gtest/gtest.h>

#include "base/lingua.h"
#include "base/recordingdevice.h"
#include "events/eventreport.h"
#include "events/userdirectory.h"
#include "registry/userlistreport.h"
#include "support/eventfiles.h"
#include "support/support.h"

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kvr {
namespace {

// Layouts compare as text, so that a difference shows line by line.
std::string text(const QStringList& lines) {
    return lines.join(u'\n').toStdString();
}

EventReportRow eventRow(const QString& numUte = QStringLiteral("0007"),
                        const QString& cognome = QStringLiteral("Rossi"),
                        const QString& ora = QStringLiteral("09:15:02")) {
    return {numUte,          cognome, QStringLiteral("Mario"), QStringLiteral(" "),
            QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("05/12/2026"), ora};
}

std::vector<EventReportRow> someEvents(int n) {
    std::vector<EventReportRow> rows;
    for (int k = 1; k <= n; ++k)
        rows.push_back(eventRow(QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'))));
    return rows;
}

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override { Lingua().CaricaLingua(kItaliano); }
    void TearDown() override { Lingua().CaricaLingua(kItaliano); }

    RecordingDevice& events(const std::vector<EventReportRow>& rows, RecordingPage page = {},
                            const QStringList& criteria = {}) {
        device = std::make_unique<RecordingDevice>(page);
        status = layEventReport(*device, EventReportTexts::current(L(u"Ultimi eventi"), criteria),
                                rows, control);
        return *device;
    }
    RecordingDevice& users(const std::vector<UserRow>& rows, RecordingPage page = {}) {
        device = std::make_unique<RecordingDevice>(page);
        status = layUserReport(*device, UserReportTexts::current(), rows, control);
        return *device;
    }

    std::unique_ptr<RecordingDevice> device;
    ReportControl control;
    Status status;
};

// The event rows of each page (regular text at 10 points, without the footer).
std::vector<int> rowsPerPage(const RecordingDevice& d) {
    std::vector<int> out;
    for (int p = 1; p <= d.pages(); ++p) {
        int rows = 0;
        for (const QString& l : d.pageLines(p))
            if (l.startsWith(u"text ") && l.contains(u" 10 \"")) ++rows;
        out.push_back(rows);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// The event report

TEST_F(ReportTest, OneEventPrintsTitleHeaderOneRuledRowRulesAndPageOne) {
    const RecordingDevice& d = events({eventRow()});
    ASSERT_TRUE(status) << status.detail().toStdString();
    // A4 with the whole sheet printable; a character is 120 twips, a line 230 at 10 points.
    const QStringList expected = {
        // Two empty lines, the title centred on the page, two empty lines.
        R"(text 4705 460 16b "ULTIMI EVENTI")",
        // The header: shaded box 100 above its text, thick rules above and below.
        "box 200 1464 11390 1924 w1 fill E0E0E0",
        "line 200 1464 11390 1464 w3",
        R"(text 200 1464 10b "  Numero      Cognome          Nome       Disabilitato  CH       CH          Data      Ora   ")",
        R"(text 200 1694 10b "  Utente      Utente          Utente                        Disabilitato ")",
        "line 200 1924 11390 1924 w3",
        // One row, ruled two lines below the header's rule.
        R"(text 200 2154 10 "     0007 Rossi           Mario                          B        X       05/12/2026 09:15:02")",
        "line 200 2384 11390 2384 w1",
        // The left edge and the eight column rules, from the header's top to the row's rule.
        "line 200 1464 200 2384 w1",
        "line 1310 1464 1310 2384 w1",
        "line 3230 1464 3230 2384 w1",
        "line 5150 1464 5150 2384 w1",
        "line 6830 1464 6830 2384 w1",
        "line 7310 1464 7310 2384 w1",
        "line 8990 1464 8990 2384 w1",
        "line 10310 1464 10310 2384 w1",
        "line 11390 1464 11390 2384 w1",
        // The footer: "Pagina 1" ending two spaces before the printable width, its rule above.
        R"(text 10706 16608 8 "Pagina 1")",
        "line 200 16508 11706 16508 w1",
        "end",
    };
    EXPECT_EQ(text(d.lines()), text(expected));
}

// Page height 2944 + 460k - 1 makes the page test fire first right after row k = 3; on later
// pages the header is at 400 and six rows fit.
struct BreakCase {
    const char* name;
    int printableHeight;
    int rows;
    std::vector<int> perPage;
};

void PrintTo(const BreakCase& c, std::ostream* os) {
    *os << c.name;
}

class EventPageBreak : public ReportTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(EventPageBreak, BreaksAfterTheRowThatFillsThePageAndNeverEndsOnAnEmptyPage) {
    const BreakCase& c = GetParam();
    const RecordingDevice& d = events(someEvents(c.rows), {11906, 16838, 11906, c.printableHeight});
    ASSERT_TRUE(status);
    EXPECT_EQ(rowsPerPage(d), c.perPage);
    for (int p = 1; p <= d.pages(); ++p) {
        const QStringList lines = d.pageLines(p);
        // Every page has its header and its own number at the foot.
        EXPECT_TRUE(lines.filter(u"10b \"  Numero").size() == 1) << "page " << p;
        EXPECT_TRUE(lines.filter(QStringLiteral("8 \"Pagina %1\"").arg(p)).size() == 1);
    }
    // A continuation page starts its header box at 300 (text at 400).
    if (d.pages() > 1) {
        EXPECT_TRUE(d.pageLines(2).first().startsWith(u"box 200 300 11390 760"));
    }
    EXPECT_EQ(d.lines().last(), QStringLiteral("end"));
}

INSTANTIATE_TEST_SUITE_P(
    Boundary, EventPageBreak,
    ::testing::Values(BreakCase{"full page is the last", 4323, 3, {3}},
                      BreakCase{"one row more", 4323, 4, {3, 1}},
                      BreakCase{"one twip taller", 4324, 4, {4}},
                      BreakCase{"second page full", 4323, 9, {3, 6}},
                      BreakCase{"third page", 4323, 10, {3, 6, 1}}),
    [](const auto& p) {
        std::string n = p.param.name;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(ReportTest, EnglishHeaderReadsColumnByColumn) {
    Lingua().CaricaLingua(kInglese);
    const EventReportTexts t = EventReportTexts::current(L(u"Ultimi eventi"));
    EXPECT_EQ(t.title, QStringLiteral("LAST EVENTS"));
    EXPECT_EQ(t.pagina, QStringLiteral("Page"));
    ASSERT_EQ(t.header1.size(), 93);
    ASSERT_EQ(t.header2.size(), 73);
    struct Column {
        int first, width;
        const char *line1, *line2;
    };
    const Column columns[] = {{0, 9, "User", "Number"},  {10, 15, "User", "Surname"},
                              {26, 15, "User", "Name"},  {42, 13, "Disabled", ""},
                              {56, 3, "CH", ""},         {60, 13, "CH", "Disabled"},
                              {74, 10, "Date", nullptr}, {85, 8, "Time", nullptr}};
    for (const Column& c : columns) {
        EXPECT_EQ(t.header1.mid(c.first, c.width).trimmed(), QLatin1String(c.line1));
        if (c.line2) {
            EXPECT_EQ(t.header2.mid(c.first, c.width).trimmed(), QLatin1String(c.line2));
        }
    }
}

// The criteria stand under the title, from the table's left edge, at 9 points, one empty line
// before the header; the table moves down by their height and the page logic counts with it.
// Only the first page has them.
TEST_F(ReportTest, TheCriteriaStandUnderTheTitleAndMoveTheTableDown) {
    const QStringList criteria = {QStringLiteral("Dalla data: 01/12/2026   alla data: 05/12/2026"),
                                  QStringLiteral("Numero utente: Tutti")};
    const RecordingDevice& one = events({eventRow()}, {}, criteria);
    ASSERT_TRUE(status);
    // Two lines of 207 twips and an empty one of 230: everything below moves by 644.
    const QStringList expected = {
        R"(text 4705 460 16b "ULTIMI EVENTI")",
        R"(text 200 1564 9 "Dalla data: 01/12/2026   alla data: 05/12/2026")",
        R"(text 200 1771 9 "Numero utente: Tutti")",
        "box 200 2108 11390 2568 w1 fill E0E0E0",
        "line 200 2108 11390 2108 w3",
    };
    EXPECT_EQ(text(one.lines().mid(0, expected.size())), text(expected));
    EXPECT_TRUE(one.lines().contains(QStringLiteral(
        R"(text 200 2798 10 "     0007 Rossi           Mario                          B        X       05/12/2026 09:15:02")")));
    EXPECT_TRUE(one.lines().contains(QStringLiteral("line 200 3028 11390 3028 w1")));

    // The page logic counts with them: a page of 3588 + 460k - 1 twips breaks after row k = 2
    // with the criteria (2944 + 460k - 1 without, see EventPageBreak), where the same page
    // holds 4 rows without them; later pages hold as many as ever, and no criteria.
    const RecordingPage page{11906, 16838, 11906, 3588 + 460 * 2 - 1};
    const std::vector<int> plain = rowsPerPage(events(someEvents(20), page));
    const RecordingDevice& d = events(someEvents(20), page, criteria);
    ASSERT_TRUE(status);
    const std::vector<int> perPage = rowsPerPage(d);
    ASSERT_GE(perPage.size(), 2u);
    EXPECT_EQ(plain.front(), 4);
    EXPECT_EQ(perPage.front(), 2);
    EXPECT_EQ(perPage[1], plain[1]);
    for (int p = 2; p <= d.pages(); ++p)
        EXPECT_TRUE(d.pageLines(p).filter(u" 9 \"").isEmpty()) << "page " << p;
}

// The criteria of a search in the words of the search window, in each language, with the user's
// names when the registry has them.
TEST(ReportCriteria, ASearchSaysWhatItAnswers) {
    test::TempProgramDir dir;
    const DbKey key = DbKey::forPassphrase(DbKey::defaultPassphrase());
    ASSERT_TRUE(test::addUser(dir.paths(), key, QStringLiteral("0007"), QStringLiteral("D'Angelo"),
                              QStringLiteral("Mario")));
    ASSERT_TRUE(test::addUser(dir.paths(), key, QStringLiteral("0009"), QStringLiteral("Bianchi"),
                              QString()));
    UserDirectory users(dir.paths(), key);
    ASSERT_TRUE(users.open());
    const auto criteria = [](const char* user, FiltroAbilitazione utenti,
                             FiltroAbilitazione canali) {
        return SearchCriteria{QStringLiteral("01/03/2026"),
                              QStringLiteral("03/03/2026"),
                              QStringLiteral("10:00:00"),
                              QStringLiteral("23:59:59"),
                              QString::fromLatin1(user),
                              false,
                              utenti,
                              canali};
    };
    using F = FiltroAbilitazione;
    const struct {
        const char* name;
        int language;
        SearchCriteria criteria;
        QStringList lines;
    } cases[] = {
        {"every user, no filter",
         kItaliano,
         criteria("", F::Tutti, F::Tutti),
         {"Dalla data: 01/03/2026   alla data: 03/03/2026",
          "Ora inizio: 10:00:00   ora fine: 23:59:59", "Numero utente: Tutti",
          "Utenti: Tutti   Canali: Tutti"}},
        {"one user with both names, both filters",
         kItaliano,
         criteria("0007", F::SoloAbilitati, F::SoloDisabilitati),
         {"Dalla data: 01/03/2026   alla data: 03/03/2026",
          "Ora inizio: 10:00:00   ora fine: 23:59:59", "Numero utente: 0007 D'Angelo Mario",
          "Utenti: Solo abilitati   Canali: Solo disabilitati"}},
        {"a user without a first name",
         kItaliano,
         criteria("0009", F::Tutti, F::Tutti),
         {"Dalla data: 01/03/2026   alla data: 03/03/2026",
          "Ora inizio: 10:00:00   ora fine: 23:59:59", "Numero utente: 0009 Bianchi",
          "Utenti: Tutti   Canali: Tutti"}},
        {"a number the registry does not know",
         kItaliano,
         criteria("0042", F::Tutti, F::Tutti),
         {"Dalla data: 01/03/2026   alla data: 03/03/2026",
          "Ora inizio: 10:00:00   ora fine: 23:59:59", "Numero utente: 0042",
          "Utenti: Tutti   Canali: Tutti"}},
        {"English",
         kInglese,
         criteria("0007", F::SoloDisabilitati, F::Tutti),
         {"From date: 01/03/2026   to date: 03/03/2026",
          "Start time: 10:00:00   end time: 23:59:59", "User number: 0007 D'Angelo Mario",
          "Users: Disabled only   Channels: All"}},
        {"French",
         kFrancese,
         criteria("", F::Tutti, F::SoloAbilitati),
         {"Du: 01/03/2026   au: 03/03/2026", "Heure de début: 10:00:00   heure de fin: 23:59:59",
          "Numéro d'usager: Tous", "Usagers: Tous   Canaux: Seulement activés"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lingua().CaricaLingua(c.language);
        EXPECT_EQ(text(searchCriteriaLines(c.criteria, users)), text(c.lines));
    }
    Lingua().CaricaLingua(kItaliano);
}

TEST(ReportCriteria, TheLastEventsSayTheirDayAndHowMany) {
    Lingua().CaricaLingua(kItaliano);
    EXPECT_TRUE(lastEventsCriteriaLines({}).isEmpty());
    EXPECT_EQ(lastEventsCriteriaLines(someEvents(3)),
              QStringList{QStringLiteral("Giorno: 05/12/2026   Numero eventi: 3")});
    Lingua().CaricaLingua(kInglese);
    EXPECT_EQ(lastEventsCriteriaLines(someEvents(1)),
              QStringList{QStringLiteral("Day: 05/12/2026   Number of events: 1")});
    Lingua().CaricaLingua(kItaliano);
}

struct FieldCase {
    const char* name;
    EventReportRow row;
    const char* line;  // UTF-8
};

void PrintTo(const FieldCase& c, std::ostream* os) {
    *os << c.name;
}

class EventRowFields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(EventRowFields, EveryFieldKeepsItsColumn) {
    const QString line = eventReportLine(GetParam().row);
    EXPECT_EQ(line, QString::fromUtf8(GetParam().line));
    EXPECT_EQ(printedLength(line), 93);
}

const QString kLongSurname = QStringLiteral("Abbondanzieri-Bartolomeo-Castiglioni-Dellavalle-Esposito-Fil");

INSTANTIATE_TEST_SUITE_P(
    Rows, EventRowFields,
    ::testing::Values(
        FieldCase{"surname_of_60_cut_to_15",
                  {"0007", kLongSurname, "Mario", " ", "A", " ", "05/12/2026", "09:15:02"},
                  "     0007 Abbondanzieri-B Mario                          A                05/12/2026 09:15:02"},
        FieldCase{"number_of_12_keeps_its_last_9",
                  {"ABC123456789", "Rossi", "Mario", " ", "A", " ", "05/12/2026", "09:15:02"},
                  "123456789 Rossi           Mario                          A                05/12/2026 09:15:02"},
        FieldCase{"disabled_user_X_centred_in_13",
                  {"0007", "Rossi", "Mario", "X", "", "", "05/12/2026", "09:15:02"},
                  "     0007 Rossi           Mario                 X                         05/12/2026 09:15:02"},
        FieldCase{"outside_latin1_counted_by_character",
                  {"0007", "Łukasiewicz", "Ζωή", " ", "C", " ", "05/12/2026", "09:15:02"},
                  "     0007 Łukasiewicz     Ζωή                            C                05/12/2026 09:15:02"},
        FieldCase{"surrogate_pairs_never_cut_in_half",
                  {"0007", QString::fromUtf8("王小明😀😀😀😀😀😀😀😀😀😀😀😀😀"), "", " ", "D", " ",
                   "05/12/2026", "09:15:02"},
                  "     0007 王小明😀😀😀😀😀😀😀😀😀😀😀😀                                D                05/12/2026 09:15:02"},
        FieldCase{"empty_event",
                  {},
                  "                                                                                             "}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ReportTest, APageNarrowerThanTheTableIsScaledDownWhole) {
    // A4 with 6.35 mm margins: 11186 twips, narrower than the 11590 the table and its margins
    // need.
    const RecordingDevice& d = events({eventRow()}, {11906, 16838, 11186, 16118});
    ASSERT_TRUE(status);
    EXPECT_EQ(d.lines().first(), QStringLiteral("scale 0.9651"));
    // Nothing is cut: the table keeps its width in the layout's twips, inside the page.
    EXPECT_TRUE(d.lines().contains(QStringLiteral("line 200 2384 11390 2384 w1")));
    EXPECT_EQ(device->printableWidth(), 11590);
    // The footer follows the page's (scaled) printable height.
    EXPECT_TRUE(d.lines().contains(QStringLiteral("text 10390 16470 8 \"Pagina 1\"")));
}

struct StopCase {
    const char* name;
    bool stop;
    int failPage;
    Code code;
};

void PrintTo(const StopCase& c, std::ostream* os) {
    *os << c.name;
}

class EventReportStops : public ReportTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(EventReportStops, AStoppedOrFailedReportIsNeverEnded) {
    control.stop = GetParam().stop;
    device = std::make_unique<RecordingDevice>(RecordingPage{11906, 16838, 11906, 4323});
    if (GetParam().failPage) device->failFromPage(GetParam().failPage, Status(Code::Refused, "P"));
    status = layEventReport(*device, EventReportTexts::current(L(u"Ultimi eventi")),
                            someEvents(10), control);
    EXPECT_EQ(status.code(), GetParam().code);
    EXPECT_FALSE(device->ended());
}

INSTANTIATE_TEST_SUITE_P(Failures, EventReportStops,
                         ::testing::Values(StopCase{"stopped", true, 0, Code::Cancelled},
                                           StopCase{"printer_fails_on_page_2", false, 2,
                                                    Code::Refused}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------------------------
// The user list

UserRow user(const QString& numUte, const QString& flags, const QString& cognome) {
    // flags: UteAb, ChA, ChB, ChC, ChD
    return {.NumUte = numUte,
            .UteAb = flags.mid(0, 1),
            .ChA = flags.mid(1, 1),
            .ChB = flags.mid(2, 1),
            .ChC = flags.mid(3, 1),
            .ChD = flags.mid(4, 1),
            .Cognome = cognome,
            .Nome = QStringLiteral("Mario"),
            .Note = QStringLiteral("portiere")};
}

TEST_F(ReportTest, OneUserPrintsTitleHeaderOneRowRulesAndPageOne) {
    const RecordingDevice& d = users({user("0001", " XX X", "Rossi")});
    ASSERT_TRUE(status) << status.detail().toStdString();
    const QStringList expected = {
        R"(text 4801 460 16b "LISTA UTENTI")",
        // The table (87 characters) centred on the printable width.
        // The header: shaded, two lines and 100 twips high, its lines 50 below its top rule.
        "box 733 1564 11203 2124 w1 fill E0E0E0",
        "line 733 1564 11203 1564 w3",
        R"(text 733 1614 10b "  Numero    CANALI        Cognome            Nome         Informazioni    Disabilitato ")",
        R"(text 733 1844 10b "  Utente   A  B  C  D      Utente           Utente         Aggiuntive   ")",
        // The number and channel columns and the disabled column shaded, two lines high; the
        // row's text half a line into its band.
        "box 733 2124 3283 2584 w0 fill E0E0E0",
        "box 9403 2124 11203 2584 w0 fill E0E0E0",
        R"(text 733 2239 10b "     0001  X  X     X ")",
        R"(text 3373 2239 10 "Rossi            Mario            portiere                 ")",
        // Over the shading: the header's bottom rule, the left edge, the nine column rules and
        // the line under the last row.
        "line 733 2124 11203 2124 w3",
        "line 733 1564 733 2584 w1",
        "line 1843 1564 1843 2584 w1",
        "line 2203 1564 2203 2584 w1",
        "line 2563 1564 2563 2584 w1",
        "line 2923 1564 2923 2584 w1",
        "line 3283 1564 3283 2584 w1",
        "line 5323 1564 5323 2584 w1",
        "line 7363 1564 7363 2584 w1",
        "line 9403 1564 9403 2584 w1",
        "line 11203 1564 11203 2584 w1",
        "line 733 2584 11203 2584 w1",
        R"(text 10946 16608 8 "Pagina 1")",
        "end",
    };
    EXPECT_EQ(text(d.lines()), text(expected));
}

TEST_F(ReportTest, UserListBreaksOnlyForARowStillToCome) {
    // 4523 twips high: the page is full right after the third row.
    const RecordingPage page{11906, 16838, 11906, 4523};
    std::vector<UserRow> rows;
    for (int n = 1; n <= 4; ++n) rows.push_back(user(QStringLiteral("%1").arg(n), "     ", "R"));
    const std::pair<int, int> cases[] = {{3, 1}, {4, 2}};  // rows, pages
    for (const auto& [count, pages] : cases) {
        const RecordingDevice& d =
            users(std::vector<UserRow>(rows.begin(), rows.begin() + count), page);
        ASSERT_TRUE(status);
        EXPECT_EQ(d.pages(), pages) << count << " rows";
        EXPECT_TRUE(d.pageLines(pages).filter(u"10b \"     ").size() >= 1) << "last page has rows";
    }
}

struct UserCase {
    const char* name;
    UserRow row;
    const char* numbers;
    const char* texts;
};

void PrintTo(const UserCase& c, std::ostream* os) {
    *os << c.name;
}

class UserRowFields : public ::testing::TestWithParam<UserCase> {};

TEST_P(UserRowFields, PiecesKeepTheirWidths) {
    EXPECT_EQ(userReportNumbers(GetParam().row), QString::fromUtf8(GetParam().numbers));
    EXPECT_EQ(userReportTexts(GetParam().row), QString::fromUtf8(GetParam().texts));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UserRowFields,
    ::testing::Values(
        UserCase{"disabled_user_shows_X_at_the_end", user("0002", "XX   ", "Bianchi"),
                 "     0002  X          ",
                 "Bianchi          Mario            portiere                X"},
        UserCase{"enabled_user_shows_a_blank", user("0003", "    X", "Verdi"),
                 "     0003           X ",
                 "Verdi            Mario            portiere                 "},
        UserCase{"surname_cut_to_16_number_to_its_last_9",
                 user("ABC123456789", " X   ", "Amministrazione Centrale"),
                 "123456789  X          ",
                 "Amministrazione  Mario            portiere                 "}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kvr
