/*
 * Table-driven tests of the text, date and validation routines: each case pairs an input with the
 * exact expected result. Cases run through expectAll or a local loop, with SCOPED_TRACE naming the
 * input on failure. They pin down behaviour on short, empty and malformed texts. They cover the
 * calendar rules of DataValida, AnnoBisestile and GiornoSuccessivo, and DataEstesa's spelling from
 * the language table, checked against Qt's C locale.
 */
#include "base/routines.h"

#include <gtest/gtest.h>
#include <QLocale>

#include <functional>
#include <string>
#include <vector>

#include "base/lingua.h"

namespace kvr {
namespace {

// One text in, one text out.
struct TextCase {
    QString in;
    QString out;
};

// Results are compared as std::string so a mismatch prints readable text. std::function lets each
// routine be passed by name.
void expectAll(const std::function<QString(const QString&)>& routine,
               const std::vector<TextCase>& cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE("input \"" + c.in.toStdString() + "\"");
        EXPECT_EQ(routine(c.in).toStdString(), c.out.toStdString());
    }
}

// Short texts take what exists of each piece, as BASIC Left/Mid/Right do.
TEST(RoutinesDateText, ScambiaGiornoMeseSwapsTheFirstTwoFields) {
    // The "ab" case shows a text with no separators still gives an output rather than failing.
    expectAll(
        ScambiaGiornoMese,
        {{"05/12/2026", "12/05/2026"}, {"12-05-2026", "05-12-2026"}, {"ab", "abab"}, {"", ""}});
}

TEST(RoutinesDateText, ScambiaGiornoMeseBarreAlsoSetsSlashes) {
    expectAll(ScambiaGiornoMeseBarre,
              {{"12-05-2026", "05/12/2026"}, {"05/12/2026", "12/05/2026"}, {"1", "11"}, {"", ""}});
}

TEST(RoutinesDateText, ScambiaGiornoMeseBreveGivesATwoDigitYear) {
    // "1234" is not a date, yet the routine returns a fixed result for it; the case pins that
    // result down.
    expectAll(
        ScambiaGiornoMeseBreve,
        {{"12-05-2026", "05/12/26"}, {"12/05/2026", "05/12/26"}, {"1234", "41/33/"}, {"", ""}});
}

TEST(RoutinesDateText, DataOrdinabileGivesYearMonthDay) {
    // "31/01/0999" shows the year keeps its four digits, leading zero included, so the result
    // still sorts as text.
    expectAll(DataOrdinabile,
              {{"05/12/2026", "20261205"}, {"31/01/0999", "09990131"}, {"5/1", "5/15/"}, {"", ""}});
}

TEST(RoutinesDateText, DataTrattiniReplacesTheSeparators) {
    expectAll(
        DataTrattini,
        {{"05/12/2026", "05-12-2026"}, {"05.12.2026", "05-12-2026"}, {"05/1", "05-1"}, {"", ""}});
}

TEST(RoutinesDateText, InvertiCoppieSwapsDayAndMonth) {
    // Unlike the other routines, the empty text here gives "/", not "".
    expectAll(InvertiCoppie, {{"05/12", "12/05"}, {"7", "7/7"}, {"", "/"}});
}

TEST(RoutinesText, SoloCifreKeepsOnlyAsciiDigits) {
    // Digits of other scripts are not "0" to "9".
    expectAll(SoloCifre, {{"05/12/2026", "05122026"},
                          {"a1 b2-3", "123"},
                          {QStringLiteral("\u0663\u00BD9"), "9"},
                          {"abc", ""},
                          {"", ""}});
}

TEST(RoutinesText, TogliAmpersandStripsEveryAccessKeyMark) {
    // "&&a&" gives "a": a doubled mark is removed too, not kept as a literal ampersand.
    expectAll(
        TogliAmpersand,
        {{"&File", "File"}, {"STAM&PA", "STAMPA"}, {"&&a&", "a"}, {"Data", "Data"}, {"", ""}});
}

TEST(RoutinesText, CentraPutsTheSmallerHalfOfThePaddingOnTheLeft) {
    struct Case {
        QString text;
        int width;
        QString out;
    };
    // Trace: "ab" in width 7 leaves 5 spaces, 2 on the left and 3 on the right. A negative width
    // behaves like any width shorter than the text.
    const std::vector<Case> cases = {
        {"ab", 6, "  ab  "},      // even padding: split evenly
        {"ab", 7, "  ab   "},     // odd padding: the extra space goes right
        {"abc", 4, "abc "},       // one space: all on the right
        {"", 3, "   "},           //
        {"abc", 3, "abc"},        // exactly the width
        {"abcdef", 3, "abcdef"},  // longer: unchanged, never cut
        {"x", -2, "x"},           //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
        EXPECT_EQ(Centra(c.text, c.width).toStdString(), c.out.toStdString());
    }
}

TEST(RoutinesValidation, DataValidaChecksShapeRangesAndTheCalendar) {
    struct Case {
        QString text;
        bool valid;
    };
    // The shape is strictly dd/mm/yyyy of ASCII digits with a year from 0001 to 9999. Any sign,
    // space, dash or missing digit fails.
    const std::vector<Case> cases = {
        {"05/12/2026", true},  {"01/01/0001", true},  {"31/12/9999", true},
        // Days are checked against the month, February by the leap-year rule.
        {"29/02/2004", true},  {"29/02/2000", true},  {"31/01/2026", true},
        {"31/02/2004", false}, {"30/02/2004", false}, {"29/02/2026", false},
        {"29/02/1900", false}, {"31/04/2026", false}, {"31/06/2026", false},
        {"31/09/2026", false}, {"31/11/2026", false}, {"30/11/2026", true},
        {"00/12/2026", false}, {"32/01/2026", false}, {"01/00/2026", false},
        {"01/13/2026", false}, {"01/01/0000", false}, {"05-12-2026", false},
        {"5/12/2026", false},  {"05/12/202", false},  {"05/12/20261", false},
        {" 5/12/2026", false}, {"+5/12/2026", false}, {"05/1a/2026", false},
        {"05/12/-026", false}, {"05/12/ 026", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DataValida(c.text), c.valid);
    }
}

TEST(RoutinesValidation, OraValidaChecksShapeAndRanges) {
    struct Case {
        QString text;
        bool valid;
    };
    // Each field must be exactly two ASCII digits joined by colons. Hours run 00 to 23, minutes
    // and seconds 00 to 59.
    const std::vector<Case> cases = {
        {"00:00:00", true},  {"23:59:59", true},  {"24:00:00", false}, {"12:60:00", false},
        {"12:00:60", false}, {"12.00.00", false}, {"1:00:00", false},  {"12:00:000", false},
        {"-1:00:00", false}, {"12:0 :00", false}, {"12:00:+1", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(OraValida(c.text), c.valid);
    }
}

// The rule works on the decimal text: a year ending in "00" is judged by its first two digits,
// which gives the Gregorian answer for four-digit years but not, for example, for 200 or 10000.
TEST(RoutinesDates, AnnoBisestileFollowsTheDecimalTextRule) {
    struct Case {
        int year;
        bool leap;
    };
    // Trace: 200 ends in "00", and its leading "20" divides by 4, so it counts as leap. 10000's
    // leading "10" does not, though 10000 divides by 400. 0 has no "00" ending and divides by 4,
    // so it counts as leap.
    const std::vector<Case> cases = {
        {2000, true}, {1900, false}, {2004, true}, {2026, false}, {2100, false},  {2400, true},
        {1600, true}, {400, true},   {200, true},  {100, false},  {10000, false}, {0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(AnnoBisestile(c.year), c.leap);
    }
}

TEST(RoutinesDates, GiornoSuccessivoRollsOverMonthsAndYears) {
    // The cases reach each 30-day month's end, February in 2004, 2000, 1900 and 2026, and the
    // year's end. This checks every path that changes the month or year.
    expectAll(GiornoSuccessivo, {
                                    {"05/12/2026", "06/12/2026"},
                                    {"28/02/2004", "29/02/2004"},
                                    {"29/02/2004", "01/03/2004"},
                                    {"28/02/2000", "29/02/2000"},
                                    {"28/02/1900", "01/03/1900"},
                                    {"28/02/2026", "01/03/2026"},
                                    {"31/02/2004", "01/03/2004"},  // past the last day
                                    {"29/04/2026", "30/04/2026"},
                                    {"30/04/2026", "01/05/2026"},
                                    {"30/06/2026", "01/07/2026"},
                                    {"30/09/2026", "01/10/2026"},
                                    {"30/11/2026", "01/12/2026"},
                                    {"30/01/2026", "31/01/2026"},
                                    {"31/01/2026", "01/02/2026"},
                                    {"31/12/2026", "01/01/2027"},
                                    {"31/12/0999", "01/01/1000"},  // the year keeps 4 digits
                                    {"", "01/00/0000"},            // no crash on nothing
                                });
}

// The long date is built from the language table's weekday and month rows.
TEST(RoutinesDates, DataEstesaSpellsTheDateInTheTableLanguage) {
    struct Case {
        int lingua;
        QDate date;
        QString text;
    };
    const std::vector<Case> cases = {
        {kItaliano, {2026, 12, 5}, QStringLiteral("Sabato, 05 Dicembre 2026")},
        {kItaliano, {2026, 12, 6}, QStringLiteral("Domenica, 06 Dicembre 2026")},
        {kItaliano, {2026, 1, 12}, QStringLiteral("Luned\u00EC, 12 Gennaio 2026")},
        {kFrancese, {2026, 2, 1}, QStringLiteral("Dimanche, 01 F\u00E9vrier 2026")},
        {kFrancese, {2026, 8, 15}, QStringLiteral("Samedi, 15 Ao\u00FBt 2026")},
        {kInglese, {999, 3, 1}, QStringLiteral("Friday, 01 March 0999")},
    };
    // One language object is reused, reloaded for each case before DataEstesa reads it.
    BasLingua lingua;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        lingua.CaricaLingua(c.lingua);
        EXPECT_EQ(DataEstesa(lingua, c.date).toStdString(), c.text.toStdString());
    }

    // Every weekday and month row, checked against the English names Qt knows.
    lingua.CaricaLingua(kInglese);
    // QLocale::c() gives fixed English names, whatever the system locale. Steps of 5 days through
    // 2026 reach all seven weekdays and all twelve months.
    const QLocale english = QLocale::c();
    for (QDate d(2026, 1, 1); d.year() == 2026; d = d.addDays(5)) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(DataEstesa(lingua, d), english.toString(d, u"dddd, dd MMMM yyyy"));
    }
}

}  // namespace
}  // namespace kvr
