// The user update: the capture of the unit's user list through the in-process unit, and the
// rebuild of table Utenti in a working copy of the registry from a capture.

#include <gtest/gtest.h>
#include <QFile>

#include "db/database.h"
#include "db/schema.h"
#include "link/unitlink.h"
#include "registry/aggiornamento.h"
#include "registry/registro.h"
#include "sim/simport.h"
#include "support/listingline.h"
#include "support/support.h"

namespace kvr {
namespace {

const ConsoleWords kItalian{"FINE", "Attivato", "CONTINUARE", "s", "n"};
const UserUpdateTexts kTexts{QStringLiteral("Trasferimento Utente: "),
                             QStringLiteral("Elaborazione Utente: "), 'S', 'A'};
// No "1" and no "4" in it, so that the line can tell the menu choices from password keys.
const QByteArray kPassword = "23567890";

// Both the template copy and the working registry are opened with this one key, so the two calls
// must derive it from the same passphrase.
DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// A user line as the Italian unit prints it:
//  " 0001    S    N    S    N        A       ROSSI MARIO"
QByteArray line(const char* number, const char* rights, char state, const QByteArray& name = {}) {
    // Builds the layout by spacing alone: the number after one space, each right letter after four
    // spaces, the state after eight, and the name after seven only when one is given. For example,
    // line("0001", "SNNN", 'A') gives " 0001    S    N    N    N        A".
    QByteArray l = QByteArray(" ") + number;
    for (int i = 0; i < 4; ++i) l += QByteArray(4, ' ') + rights[i];
    l += QByteArray(8, ' ') + state;
    if (!name.isEmpty()) l += QByteArray(7, ' ') + name;
    return l;
}

// A capture as the unit's output leaves it: the echo, the title, the rule, the user lines, the
// empty line and the listings menu up to its prompt.
QByteArray capture(const QList<QByteArray>& users) {
    // Starts with the echo "1" of the menu choice, then the title and the rule, exactly as the
    // dialogue test finds them in the file the unit's output leaves.
    QByteArray text =
        "1\r\n UTENTE  A    B    C    D        STATO   NOME\r\n"
        " ----    -    -    -    -        -       ----------------\r\n";
    // Each user line gets its own CRLF, so a list without users goes straight from the rule to the
    // empty lines.
    for (const QByteArray& u : users) text += u + "\r\n";
    // The empty line after the last user closes the list; a capture cut before it is refused as a
    // broken capture.
    return text + "\r\n\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI\r\n";
}

// A registry row: number, disabled, rights A-D, surname, name, note.
struct Row {
    // The four rights sit in `ch` as one string, "X" or space per right, A to D; seed() splits it
    // into ChA-ChD and table() glues them back.
    QString numUte, uteAb, ch, cognome, nome, note;
    // Defaulted equality lets EXPECT_EQ compare whole rows and lists of rows.
    bool operator==(const Row&) const = default;
};

// gtest finds this overload by name and uses it to print rows in failure messages, fields
// separated by '|'.
void PrintTo(const Row& r, std::ostream* os) {
    *os << '{' << r.numUte.toStdString() << '|' << r.uteAb.toStdString() << '|'
        << r.ch.toStdString() << '|' << r.cognome.toStdString() << '|' << r.nome.toStdString()
        << '|' << r.note.toStdString() << '}';
}

// A program folder with a registry and its working copy open, as the editor leaves them.
class UserUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed ASSERT here stops the test before its body runs, so no test works on a
        // half-built folder.
        ASSERT_TRUE(createFromTemplate(dir.paths(), Template::Registry, kAnagrafico, testKey()));
        Status s;
        registro = WorkingRegistry::open(dir.paths(), testKey(), &s);
        // On failure the Status detail says why the working copy did not open.
        ASSERT_TRUE(registro) << s.detail().toStdString();
    }

    Database& db() { return registro->database(); }

    void seed(const QList<Row>& rows) {
        for (const Row& r : rows) {
            // The values are bound to the placeholders rather than spliced into the SQL, so quotes
            // in the seeded texts reach the table as they are.
            ASSERT_TRUE(db().Execute(
                {QStringLiteral("INSERT INTO Utenti (NumUte, UteAb, ChA, ChB, ChC, ChD, Cognome, "
                                "Nome, Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {r.numUte, r.uteAb, r.ch.mid(0, 1), r.ch.mid(1, 1), r.ch.mid(2, 1), r.ch.mid(3, 1),
                  r.cognome, r.nome, r.note}}));
        }
    }

    // Utenti in the order of its rows.
    QList<Row> table() {
        Status s;
        // There is no ORDER BY, so the list comes back in the table's own row order; the expected
        // lists therefore also check the order in which the rebuild writes the rows.
        auto rs = db().OpenRecordset({QStringLiteral("SELECT * FROM Utenti")},
                                     RecordsetType::Snapshot, &s);
        QList<Row> rows;
        // A null recordset ends the loop at once and gives an empty list, which compares unequal
        // to any expected rows.
        for (; rs && !rs->Eof(); rs->MoveNext())
            rows.append(
                {rs->Field(u"NumUte"), rs->Field(u"UteAb"),
                 rs->Field(u"ChA") + rs->Field(u"ChB") + rs->Field(u"ChC") + rs->Field(u"ChD"),
                 rs->Field(u"Cognome"), rs->Field(u"Nome"), rs->Field(u"Note")});
        return rows;
    }

    // Download, readUserList and the rebuild all meet at this one file.
    QString capturePath() const { return dir.path(kFileCodTx); }

    // Rebuilds from `text` with these answers, in order; every question is recorded.
    Status rebuild(const QByteArray& text, QList<RispostaNome> answers = {}) {
        // The text is written to the capture file first, because the rebuild reads only from that
        // file, not from memory.
        dir.writeFile(kFileCodTx, text);
        // Both lists are cleared so each call records only its own questions and progress.
        questions.clear();
        progress.clear();
        return rebuildFromCapture(
            db(), capturePath(), kTexts,
            [&](const QString& numUte, const QString& name) {
                questions.append(numUte + u' ' + name);
                // Answers are handed out in order. Once they run out the answer is RispNo, so a
                // case that lists fewer answers than questions declines the rest.
                return answers.isEmpty() ? RispNo : answers.takeFirst();
            },
            [&](int, const QString& t) { progress.append(t); }, &result);
    }

    test::TempProgramDir dir;
    std::unique_ptr<WorkingRegistry> registro;
    QStringList questions;
    QStringList progress;
    RebuildResult result;
};

// ---------------------------------------------------------------------------------------------
// The merge rules

// The registry before every case: three users with texts typed on the PC.
const QList<Row> kRegistry = {
    {"0001", " ", "X   ", "Rossi", "Mario", "portineria"},
    {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"},
    {"0003", "X", "    ", "Verdi", "Luca", "ex dipendente"},
};

// One rebuild scenario: the unit's user lines, the answers given, the questions expected in the
// order asked, and Utenti afterwards.
struct MergeCase {
    const char* name;
    QList<QByteArray> unit;
    QList<RispostaNome> answers;
    QStringList questions;
    QList<Row> expected;
};

// Only the name is printed, so a failing case reads by its name instead of a dump of its lists.
void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class UserUpdateMerge : public UserUpdateTest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(UserUpdateMerge, RebuildsUtentiFromTheUnitsList) {
    const MergeCase& c = GetParam();
    seed(kRegistry);
    // Each case starts from the same three seeded users.
    ASSERT_TRUE(rebuild(capture(c.unit), c.answers));
    EXPECT_EQ(questions, c.questions);
    EXPECT_EQ(table(), c.expected);
    // A successful rebuild removes the capture file; a broken capture keeps it, as the later tests
    // show.
    EXPECT_FALSE(QFile::exists(capturePath()));
}

// The lambda turns each case name into the test's name, so every name must be unique and a valid
// identifier. The cases show the mapping: 'S' becomes "X" and 'N' a space in ChA-ChD, and state
// 'D' becomes UteAb "X". A name that is taken goes to Cognome and empties Nome, the note is always
// kept, and new users are written in number order even when the questions follow the listed order.
INSTANTIATE_TEST_SUITE_P(
    UserUpdateRules, UserUpdateMerge,
    ::testing::Values(
        MergeCase{"NoNamesStoredAsksNothingAndKeepsEveryText",
                  // The unit changes rights and states; the texts stay the PC's.
                  {line("0001", "SSNN", 'A'), line("0002", "NNNN", 'D'), line("0003", "NNNS", 'A')},
                  {},
                  {},
                  {{"0001", " ", "XX  ", "Rossi", "Mario", "portineria"},
                   {"0002", "X", "    ", "Bianchi", "Anna", "badge 12"},
                   {"0003", " ", "   X", "Verdi", "Luca", "ex dipendente"}}},
        MergeCase{"YesToAllOnTheFirstQuestionTakesEveryLaterName",
                  {line("0001", "SNNN", 'A', "ROSSI M"), line("0002", "NSNN", 'A'),
                   line("0003", "NNNN", 'D', "VERDI L")},
                  {RispSiATutti},
                  {"0001 ROSSI M"},
                  {{"0001", " ", "X   ", "ROSSI M", "", "portineria"},
                   {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"},
                   {"0003", "X", "    ", "VERDI L", "", "ex dipendente"}}},
        MergeCase{"NoToAllKeepsTheRegistrysTextsWithoutFurtherQuestions",
                  {line("0001", "SNNN", 'A', "ROSSI M"), line("0002", "NSNN", 'A', "BIANCHI"),
                   line("0003", "NNNN", 'D', "VERDI L")},
                  {RispNoATutti},
                  {"0001 ROSSI M"},
                  {{"0001", " ", "X   ", "Rossi", "Mario", "portineria"},
                   {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"},
                   {"0003", "X", "    ", "Verdi", "Luca", "ex dipendente"}}},
        MergeCase{"NamesAcceptedOneByOne",
                  {line("0001", "SNNN", 'A', "ROSSI M"), line("0002", "NSNN", 'A', "BIANCHI"),
                   line("0003", "NNNN", 'D', "VERDI L")},
                  {RispSi, RispNo, RispSi},
                  {"0001 ROSSI M", "0002 BIANCHI", "0003 VERDI L"},
                  {{"0001", " ", "X   ", "ROSSI M", "", "portineria"},
                   {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"},
                   {"0003", "X", "    ", "VERDI L", "", "ex dipendente"}}},
        MergeCase{"AUserGoneFromTheUnitIsGone",
                  {line("0001", "SNNN", 'A'), line("0003", "NNNN", 'D')},
                  {},
                  {},
                  {{"0001", " ", "X   ", "Rossi", "Mario", "portineria"},
                   {"0003", "X", "    ", "Verdi", "Luca", "ex dipendente"}}},
        MergeCase{"AUserNewOnTheUnitHasEmptyTextsUnlessItsNameIsTaken",
                  // Listed out of order: Utenti is written in number order.
                  {line("0005", "SSSS", 'A', "NERI P"), line("0004", "NNNS", 'D', "GIALLI"),
                   line("0001", "SNNN", 'A'), line("0002", "NSNN", 'A'), line("0003", "NNNN", 'D')},
                  {RispSi, RispNo},
                  {"0005 NERI P", "0004 GIALLI"},
                  {{"0001", " ", "X   ", "Rossi", "Mario", "portineria"},
                   {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"},
                   {"0003", "X", "    ", "Verdi", "Luca", "ex dipendente"},
                   {"0004", "X", "   X", "", "", ""},
                   {"0005", " ", "XXXX", "NERI P", "", ""}}},
        MergeCase{"AnEmptyListEmptiesTheRegistry",
                  // The unit is the master: a unit without users leaves none.
                  {},
                  {},
                  {},
                  {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UserUpdateTest, ProcessingCountsEveryUserAndTheResultAddsUp) {
    seed(kRegistry);
    // The unit lists 0001, which is known, and the new users 0004 and 0005. So 0002 and 0003 are
    // removed, and only the two named lines, 0001 and 0005, raise a question.
    ASSERT_TRUE(rebuild(capture({line("0001", "SNNN", 'A', "ROSSI M"), line("0004", "NNNN", 'A'),
                                 line("0005", "NNNN", 'A', "NERI")}),
                        {RispSi, RispSi}));
    // One progress step per user line, counted from 1, whether or not the user was known or asked
    // about.
    EXPECT_EQ(progress, QStringList({"Elaborazione Utente: 1", "Elaborazione Utente: 2",
                                     "Elaborazione Utente: 3"}));
    EXPECT_EQ(result.users, 3);
    EXPECT_EQ(result.known, 1);
    EXPECT_EQ(result.added, 2);
    // The two seeded users the unit does not list: 0002 and 0003.
    EXPECT_EQ(result.removed, 2);
    EXPECT_EQ(result.asked, 2);
    // Both questions were answered RispSi, so both names were taken.
    EXPECT_EQ(result.namesTaken, 2);
}

TEST_F(UserUpdateTest, QuotesInNumbersSurnamesAndNotesSurvive) {
    // Quotes, a semicolon and "--" in the seeded texts check that the rebuild writes them back
    // unchanged.
    seed({{"0001", " ", "    ", "D'Angelo", "Gian'Maria", "say \"hi\"; --"},
          {"0'1'", " ", "    ", "O'Brien", "", "it's 'quoted'"}});
    // A number with quotes is no user row of the unit: the line is skipped, and the registry
    // row that has it is gone with the other users the unit does not list.
    ASSERT_TRUE(rebuild(capture({line("0001", "SNNN", 'A'), line("0'1'", "NSNN", 'A'),
                                 line("0007", "NNNN", 'A', "D'AMICO")}),
                        {RispSi}));
    // 0001 keeps every quoted text and takes its rights from the unit. 0007 is new, so it gets its
    // name from the single RispSi and empty Nome and Note.
    EXPECT_EQ(table(),
              (QList<Row>{{"0001", " ", "X   ", "D'Angelo", "Gian'Maria", "say \"hi\"; --"},
                          {"0007", " ", "    ", "D'AMICO", "", ""}}));
}

TEST_F(UserUpdateTest, LinesOfTheListThatAreNoUserRowsAreSkipped) {
    const QByteArray first = line("0001", "SNNN", 'A');
    const QByteArray second = line("0002", "NSNN", 'A', "BIANCHI");
    // Each case puts exactly one line that is no user row among two user rows.
    struct Case {
        const char* name;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"a short count after the users", {first, second, " 2 UTENTI"}},
        {"a count as long as a user row",
         {first, second, " TOTALE UTENTI MEMORIZZATI NEL KVR220: 2"}},
        {"a rule after the users", {first, second, " ----    -    -    -    -"}},
        {"a note between the users", {first, " (pagina 2)", second}},
        {"a line of spaces", {first, "      ", second}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The seeding is repeated per case because the DELETE at the end of each iteration empties
        // the table again.
        seed(kRegistry);
        UserList list;
        dir.writeFile(kFileCodTx, capture(c.lines));
        // readUserList reads only the capture file and counts the line it cannot read as a user
        // row as skipped.
        ASSERT_TRUE(readUserList(capturePath(), 'S', 'A', list));
        EXPECT_EQ(list.skipped, 1);
        // The one RispNo declines BIANCHI's name, so both rows keep their registry texts and the
        // skipped line changes nothing.
        ASSERT_TRUE(rebuild(capture(c.lines), {RispNo}));
        EXPECT_EQ(table(), (QList<Row>{{"0001", " ", "X   ", "Rossi", "Mario", "portineria"},
                                       {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"}}));
        // Empties Utenti so the next case's seed starts from an empty table.
        ASSERT_TRUE(db().Execute({QStringLiteral("DELETE FROM Utenti")}));
    }
}

// ---------------------------------------------------------------------------------------------
// Captures that are no whole user list: Utenti stays as it was, and so does the capture.

TEST_F(UserUpdateTest, ABrokenCaptureLeavesUtentiAndTheCaptureAlone) {
    // Each broken case below is made from this whole two-user capture.
    const QByteArray whole = capture({line("0001", "SNNN", 'A'), line("0002", "NSNN", 'A')});
    struct Case {
        const char* name;
        QByteArray text;
    };
    // The cases cover a rule the reader no longer knows, a capture with no list at all, cuts at
    // three points, and a user line too short to hold its state.
    const Case cases[] = {
        {"no rule line", QByteArray(whole).replace(" ----", "  ---")},
        {"nothing but the echo", "1\r\n"},
        {"empty", ""},
        {"cut before the first user", whole.left(whole.indexOf("---\r\n") + 5)},
        {"cut inside a user line", whole.left(whole.indexOf(" 0002") + 12)},
        {"cut after a whole line, before the empty line", whole.left(whole.indexOf(" 0002"))},
        {"a user line that lost characters",
         QByteArray(whole).replace(line("0002", "NSNN", 'A'), " 0002    N    S")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seed(kRegistry);
        // No answers are given; any question would show up in `questions`, and none is expected.
        const Status s = rebuild(c.text);
        // A broken capture is refused as Code::Protocol, not as some other failure.
        EXPECT_EQ(s.code(), Code::Protocol) << s.detail().toStdString();
        EXPECT_TRUE(questions.isEmpty());
        EXPECT_EQ(table(), kRegistry);
        // The capture stays byte for byte as it was.
        EXPECT_EQ(dir.readFile(kFileCodTx), c.text);
        // Empties the table so the next case can seed it again.
        ASSERT_TRUE(db().Execute({QStringLiteral("DELETE FROM Utenti")}));
    }
}

TEST_F(UserUpdateTest, AMissingCaptureChangesNothing) {
    seed(kRegistry);
    // The capture file was never written in this test, so the result is NotFound. The empty asker
    // shows that no question is reached before the file is read.
    EXPECT_EQ(rebuildFromCapture(db(), capturePath(), kTexts, {}).code(), Code::NotFound);
    EXPECT_EQ(table(), kRegistry);
}

TEST_F(UserUpdateTest, AFailureWhileWritingUtentiLeavesItWhole) {
    seed(kRegistry);
    // Utenti refuses its new rows after its old ones were deleted.
    ASSERT_TRUE(
        db().Execute({QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Utenti "
                                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END")}));
    const Status s = rebuild(capture({line("0001", "SNNN", 'A', "ROSSI M")}), {RispSi});
    // The rebuild reports a failure that is not a Protocol one, so a database error stays distinct
    // from a bad capture.
    EXPECT_FALSE(s);
    EXPECT_NE(s.code(), Code::Protocol);
    // The deletion does not survive the failed inserts: all three seeded rows are still there.
    EXPECT_EQ(table(), kRegistry);
    // Unlike a successful rebuild, a failed write keeps the capture file.
    EXPECT_TRUE(QFile::exists(capturePath()));
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST(UserUpdateLine, CutsTheLineAtItsPositions) {
    struct Case {
        const char* name;
        QByteArray line;
        char yes, enabled;
        std::optional<UnitUser> expected;
    };
    // Builds the expected user, with the rights string split into the four one-character fields
    // UnitUser holds; the name defaults to empty.
    const auto user = [](const char* n, const char* ab, const char* ch, const char* name = "") {
        return UnitUser{n,
                        ab,
                        QString(QChar(ch[0])),
                        QString(QChar(ch[1])),
                        QString(QChar(ch[2])),
                        QString(QChar(ch[3])),
                        name};
    };
    // The yes and enabled letters are arguments, so each language is parsed by its own pair. In
    // the French case the state 'I' is not the enabled letter 'V', so that user is disabled ("X").
    const Case cases[] = {
        {"Italian, with a name", line("0001", "SNSN", 'A', "ROSSI MARIO"), 'S', 'A',
         user("0001", " ", "X X ", "ROSSI MARIO")},
        {"English", line("0042", "YYNY", 'E', "SMITH J"), 'Y', 'E',
         user("0042", " ", "XX X", "SMITH J")},
        {"French, disabled", line("0100", "ONNO", 'I'), 'O', 'V', user("0100", "X", "X  X")},
        // Only the yes letter is a right and only the enabled letter is enabled: a lower-case
        // letter, another language's letter or noise never grants a right.
        {"other letters are no right and disabled", line("0002", "sY?N", 'a'), 'S', 'A',
         user("0002", "X", "    ")},
        {"another language's enabled letter", line("0003", "SNNN", 'E'), 'S', 'A',
         user("0003", "X", "X   ")},
        {"exactly 33 characters: no name", line("0004", "NNNN", 'A'), 'S', 'A',
         user("0004", " ", "    ")},
        {"spaces around the line and the name",
         "   " + line("0005", "NNNS", 'A') + "       NERI   P   ", 'S', 'A',
         user("0005", " ", "   X", "NERI   P")},
        {"32 characters: the state letter is lost", line("0006", "NNNN", 'A').chopped(1), 'S', 'A',
         std::nullopt},
        {"an echo line", "1", 'S', 'A', std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // parseUserLine gives nullopt for a line it cannot read as a user row; the cases with an
        // empty expectation check exactly that.
        const std::optional<UnitUser> u = parseUserLine(c.line, c.yes, c.enabled);
        // has_value() is compared first, so the field checks below never touch an empty optional.
        ASSERT_EQ(u.has_value(), c.expected.has_value());
        if (!u) continue;
        EXPECT_EQ(u->numUte, c.expected->numUte);
        EXPECT_EQ(u->uteAb, c.expected->uteAb);
        // The rights are compared as one concatenated string, so a mismatch shows all four at
        // once.
        EXPECT_EQ(u->chA + u->chB + u->chC + u->chD,
                  c.expected->chA + c.expected->chB + c.expected->chC + c.expected->chD);
        EXPECT_EQ(u->name, c.expected->name);
    }
}

TEST_F(UserUpdateTest, ADuplicateNumberKeepsItsFirstLineAndAsksNothingAboutTheOthers) {
    seed(kRegistry);
    UserList list;
    // 0001 appears three times with different rights, states and names.
    dir.writeFile(kFileCodTx,
                  capture({line("0001", "SNNN", 'A', "ROSSI M"), line("0002", "NSNN", 'A'),
                           line("0001", "SSSS", 'D', "ALTRO"), line("0001", "NNNN", 'A')}));
    ASSERT_TRUE(readUserList(capturePath(), 'S', 'A', list));
    // Only the repeats are listed, once per extra line: two extra 0001 lines give two entries.
    EXPECT_EQ(list.duplicates, QStringList({"0001", "0001"}));

    // The file's own content is passed back in because rebuild() writes its argument to the
    // capture file before reading it.
    ASSERT_TRUE(rebuild(dir.readFile(kFileCodTx), {RispSi}));
    // Only the first 0001 line raises a question; ALTRO from a repeat is never offered.
    EXPECT_EQ(questions, QStringList{"0001 ROSSI M"});
    // The first line's rights "SNNN" win, and the repeats' "SSSS" and state 'D' are ignored.
    EXPECT_EQ(table(), (QList<Row>{{"0001", " ", "X   ", "ROSSI M", "", "portineria"},
                                   {"0002", " ", " X  ", "Bianchi", "Anna", "badge 12"}}));
}

TEST_F(UserUpdateTest, CharactersTheCaptureDropsAreDroppedFromAHandMadeCaptureToo) {
    // "NICOLÒ" in Latin-1 and a stray control character: the name is read as the capture
    // would have kept it.
    ASSERT_TRUE(rebuild(capture({line("0001", "SNNN", 'A', "NICOL\xd2 \x07ROSSI"),
                                 line("0002", "NNNN", 'A', "\xc0\xc8")}),
                        {RispSiATutti}));
    // The bytes above 127 and the control byte are gone from the name the question shows, while
    // the space between the two parts stays.
    EXPECT_EQ(questions, QStringList{"0001 NICOL ROSSI"});
    // The second name held nothing but such bytes, so it is empty: no question is asked and
    // Cognome stays empty.
    EXPECT_EQ(table(), (QList<Row>{{"0001", " ", "X   ", "NICOL ROSSI", "", ""},
                                   {"0002", " ", "    ", "", "", ""}}));
}

// ---------------------------------------------------------------------------------------------
// The dialogue with the in-process unit

sim::SimUser simUser(const char* number, std::array<bool, 4> rights, bool enabled,
                     const QString& name = {}) {
    // The number is read as Latin-1 into the SimUser's QString.
    return {QString::fromLatin1(number), rights, enabled, name};
}

class UserUpdateDialogue : public UserUpdateTest {
  protected:
    void plug(sim::SimConfig config) {
        // The unit always gets kPassword, whatever the config held, so download() with no argument
        // gets in.
        config.password = kPassword;
        unit = std::make_unique<sim::SimUnit>(config);
        // The unit is attached to port 1 before the line opens it at 9600,N,8,1.
        port.attach(1, unit.get());
        ASSERT_TRUE(wire.open(1, QStringLiteral("9600,N,8,1")));
    }

    Status download(const QByteArray& password = kPassword) {
        // The same ListingLine serves as both arguments. Notes collect the transfer progress
        // texts, and posted work is counted and run at once, so everything happens inside
        // recuperaUtenti.
        LinkSession s{wire,
                      wire,
                      clock,
                      [] {},
                      [this](const QString& t) { notes.append(t); },
                      [this](std::function<void()> f) {
                          ++posted;
                          f();
                      }};
        // The Italian console words and texts go with the password and the path where the capture
        // is written.
        UserDownloadRequest request{password, capturePath(), kItalian, kTexts};
        // `captured` is set only through this callback, which the failure cases show is never
        // called when the dialogue fails.
        return recuperaUtenti(s, request, counters, [this] { captured = true; });
    }

    // Members are built in declaration order, so the clock exists before port and wire take it,
    // and the port exists before the wire takes it.
    VirtualClock clock;
    std::unique_ptr<sim::SimUnit> unit;
    sim::SimPort port{clock};
    // A ListingLine whose third argument is "1", the same text as the echo that begins every
    // capture.
    test::ListingLine wire{port, clock, "1"};
    UserCaptureCounters counters;
    QStringList notes;
    int posted = 0;
    bool captured = false;
};

TEST_F(UserUpdateDialogue, CapturesTheListBacksOutAndRebuilds) {
    seed(kRegistry);
    sim::SimConfig config;
    config.users = {simUser("0001", {true, false, true, false}, true, "ROSSI MARIO"),
                    simUser("0009", {false, false, false, true}, false)};
    plug(config);
    // The unit's own list is downloaded, not a hand-made capture.
    ASSERT_TRUE(download());

    // The unit's output reaches the file unchanged, from the echo of "1" to the listings menu.
    EXPECT_EQ(dir.readFile(kFileCodTx),
              "1\r\n UTENTE  A    B    C    D        STATO   NOME\r\n"
              " ----    -    -    -    -        -       ----------------\r\n"
              " 0001    S    N    S    N        A       ROSSI MARIO\r\n"
              " 0009    N    N    N    S        D\r\n"
              "\r\n\r\n\r\nLISTE\r\n1 - LISTA UTENTI\r\n2 - LISTA EVENTI\r\n");
    // One transfer note per user line received.
    EXPECT_EQ(notes, QStringList({"Trasferimento Utente: 1", "Trasferimento Utente: 2"}));
    EXPECT_TRUE(captured);
    EXPECT_EQ(counters.items, 2);
    // The whole list came from a single request.
    EXPECT_EQ(counters.requests, 1);
    // After the capture the dialogue backs the unit's console out to its top level.
    EXPECT_EQ(unit->level(), sim::Level::Top);

    ASSERT_TRUE(rebuild(dir.readFile(kFileCodTx), {RispSi}));
    // 0001 takes the unit's rights and, by RispSi, its name, and keeps its note. 0009 is new and
    // disabled with right D only. 0002 and 0003 are gone.
    EXPECT_EQ(table(), (QList<Row>{{"0001", " ", "X X ", "ROSSI MARIO", "", "portineria"},
                                   {"0009", "X", "   X", "", "", ""}}));
}

TEST_F(UserUpdateDialogue, ADialogueThatFailsLeavesNoUserList) {
    struct Case {
        const char* name;
        QByteArray password;
        sim::Stage silentFrom;
        // deadAfter limits how many bytes of the list reach the PC; with -1 the list is not cut.
        int deadAfter;  // bytes of the list that arrive; -1 all
        Code code;
        // Tells whether the capture file exists after the failure, that is, whether writing it had
        // begun.
        bool captureFile;  // the capture was begun (and stays)
    };
    const Case cases[] = {
        {"wrong password", "87654321", sim::Stage::None, -1, Code::Refused, false},
        {"no password prompt", kPassword, sim::Stage::Wake, -1, Code::Timeout, false},
        {"no listings menu", kPassword, sim::Stage::Menu, -1, Code::Timeout, false},
        {"silence instead of the list", kPassword, sim::Stage::List, -1, Code::Timeout, true},
        {"silence in the middle of the list", kPassword, sim::Stage::None, 200, Code::Timeout,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so the existence check below reflects this case alone.
        QFile::remove(capturePath());
        sim::SimConfig config;
        config.users = {simUser("0001", {true, true, true, true}, true, "ROSSI"),
                        simUser("0002", {}, true), simUser("0003", {}, true)};
        config.password = kPassword;
        config.silentFrom = c.silentFrom;
        // Each case gets a fresh line with its own byte limit and a fresh unit with its own fault.
        test::ListingLine fresh(port, clock, "1");
        fresh.deadAfter = c.deadAfter;
        unit = std::make_unique<sim::SimUnit>(config);
        port.attach(1, unit.get());
        ASSERT_TRUE(fresh.open(1, QStringLiteral("9600,N,8,1")));
        // No notes are kept, and posted work runs at once.
        LinkSession s{fresh, fresh, clock, [] {}, [](const QString&) {}, [](auto f) { f(); }};
        bool done = false;
        const Status st = recuperaUtenti(s, {c.password, capturePath(), kItalian, kTexts}, counters,
                                         [&] { done = true; });
        EXPECT_EQ(st.code(), c.code) << st.detail().toStdString();
        // A failed dialogue never reports a finished capture.
        EXPECT_FALSE(done);
        EXPECT_EQ(QFile::exists(capturePath()), c.captureFile);
        if (c.captureFile) {
            // What came is not a user list: the rebuild refuses it and Utenti stays.
            seed(kRegistry);
            // What a failed dialogue leaves is refused as no whole list, with no asker needed, and
            // Utenti stays as seeded.
            EXPECT_EQ(rebuildFromCapture(db(), capturePath(), kTexts, {}).code(), Code::Protocol);
            EXPECT_EQ(table(), kRegistry);
            // Empties the table so a later case can seed it again.
            ASSERT_TRUE(db().Execute({QStringLiteral("DELETE FROM Utenti")}));
        }
        // Closes this case's line before the next case opens port 1 again.
        fresh.close();
    }
}

TEST_F(UserUpdateDialogue, ANameWithCharactersAbove127LosesThemOnTheLine) {
    sim::SimConfig config;
    config.users = {simUser("0001", {true, false, false, false}, true, QStringLiteral("NICOLÒ")),
                    simUser("0002", {}, true, QStringLiteral("ÀÈ"))};
    plug(config);
    ASSERT_TRUE(download());
    // The download is followed by a rebuild of its real capture; Utenti is empty here, so both
    // users are new.
    ASSERT_TRUE(rebuild(dir.readFile(kFileCodTx), {RispSiATutti}));
    // The second name is nothing but such characters: no name, no question.
    EXPECT_EQ(questions, QStringList{"0001 NICOL"});
    EXPECT_EQ(table(), (QList<Row>{{"0001", " ", "X   ", "NICOL", "", ""},
                                   {"0002", " ", "    ", "", "", ""}}));
}

TEST_F(UserUpdateDialogue, FourThousandUsersAreAllKeptPastTheTransferCounter) {
    sim::SimConfig config;
    // Zero-padded numbers 0001-4000. Right A is set for even numbers and D for multiples of 3; a
    // user is disabled on multiples of 5 and named on multiples of 7.
    for (int i = 1; i <= 4000; ++i)
        config.users.append(simUser(QByteArray::number(i).rightJustified(4, '0').constData(),
                                    {i % 2 == 0, false, false, i % 3 == 0}, i % 5 != 0,
                                    i % 7 == 0 ? QStringLiteral("NOME %1").arg(i) : QString()));
    seed(kRegistry);
    plug(config);
    ASSERT_TRUE(download());
    // The transfer counter stops at line 3999 of the capture: 3996 users.
    EXPECT_EQ(counters.items, 3996);
    EXPECT_EQ(notes.last(), QStringLiteral("Trasferimento Utente: 3996"));

    // RispNoATutti answers the first question, from 0007, the first named user; no further
    // question is asked and the registry texts are kept.
    ASSERT_TRUE(rebuild(dir.readFile(kFileCodTx), {RispNoATutti}));
    EXPECT_EQ(questions.size(), 1);
    // Processing still counts all 4000 users, past where the transfer counter stopped.
    EXPECT_EQ(progress.last(), QStringLiteral("Elaborazione Utente: 4000"));
    const QList<Row> rows = table();
    // 0001-0003 are all in the unit's list, so none is removed and exactly 4000 rows remain.
    ASSERT_EQ(rows.size(), 4000);
    // 1 is odd and no multiple of 3 or 5, so no rights and enabled, while the seeded texts stay.
    EXPECT_EQ(rows[0], (Row{"0001", " ", "    ", "Rossi", "Mario", "portineria"}));
    // 4000 is even, not a multiple of 3 or 7, and a multiple of 5: right A, disabled, no name.
    EXPECT_EQ(rows[3999], (Row{"4000", "X", "X   ", "", "", ""}));
    // 3000 is even and a multiple of 3 and 5 but not of 7: rights A and D, disabled, no name;
    // number order puts it at index 2999.
    EXPECT_EQ(rows[2999], (Row{"3000", "X", "X  X", "", "", ""}));
}

}  // namespace
}  // namespace kvr
