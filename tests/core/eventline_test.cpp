/*
 * Checks the functions that turn an event text line into an EventRow, and the helpers around such
 * rows. parseEventLine takes a line, the PC's date and the word that marks an activated channel.
 * parseDownloadedLine does the same after dropping an eight-character prefix. eventYear supplies
 * the year a line leaves out, and the row's date and YYYYMMDD sort key follow from it.
 * eventIdentity, dayKeyOf, dayKey and dayFilePath give an event's comparison key and the name of
 * the day file it belongs in.
 */
#include <gtest/gtest.h>

#include "events/eventline.h"

namespace kvr {
namespace {

// A PC date on which every line of the table below is of 2026.
const QDate kPcDate(2026, 12, 13);

// One entry of the parse table: a label printed when its check fails, the raw line, and the row it
// must yield, or nullopt when the line must be rejected.
struct LineCase {
    const char* name;
    QByteArray line;
    std::optional<EventRow> row;
};

// Builds an expected row from Latin-1 literals in field order: number, date, time, user flag,
// channel, channel flag, sort key. In the cases below a single space leaves a flag clear and X
// sets it.
EventRow row(const char* num, const char* data, const char* ora, const char* abUte,
             const char* canale, const char* abCh, const char* ord) {
    return {QString::fromLatin1(num),   QString::fromLatin1(data),   QString::fromLatin1(ora),
            QString::fromLatin1(abUte), QString::fromLatin1(canale), QString::fromLatin1(abCh),
            QString::fromLatin1(ord)};
}

TEST(EventLineTest, LiveLinesBecomeRowsOrNothing) {
    // Positions in the labels count from 1, so "no / at 3" changes the third character. Only an
    // exact match of the given word activates the channel; "NEGATO" or a lower-case "attivato"
    // sets the channel flag to X. Without a quote the line is a disabled code: user flag X,
    // channel fields empty. In the last case 2026 has no 29 February, so 29/02/2024 and key
    // 20240229 are taken.
    const LineCase cases[] = {
        {"activated", "12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45",
         row("0007", "12/05/2026", "14:23:45", " ", "B", " ", "20260512")},
        {"not activated", "12/05 - UTENTE #0007 CANALE \"B NEGATO 14:23:45",
         row("0007", "12/05/2026", "14:23:45", " ", "B", "X", "20260512")},
        {"activated word is case-sensitive", "12/05 - UTENTE #0007 CANALE \"B attivato 14:23:45",
         row("0007", "12/05/2026", "14:23:45", " ", "B", "X", "20260512")},
        {"disabled user: no quote", "12/05 - UTENTE #0007 CODICE DISABILITATO 14:23:45",
         row("0007", "12/05/2026", "14:23:45", "X", "", "", "20260512")},
        {"one trailing dot", "01/12 - #0123 \"A Attivato 08:00:01.",
         row("0123", "01/12/2026", "08:00:01", " ", "A", " ", "20261201")},
        {"two trailing dots", "01/12 - #0123 \"A Attivato 08:00:01..", std::nullopt},
        {"nine characters", "12/05 - #", std::nullopt},
        {"no #", "12/05 - UTENTE 0007 \"B Attivato 14:23:45", std::nullopt},
        {"no - at 7", "12/05 + UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"no / at 3", "12-05 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"time without colons", "12/05 - UTENTE #0007 \"B Attivato 14.23.45", std::nullopt},
        {"month 13", "12/13 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"letters for a day", "ab/05 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"hour 24", "12/05 - UTENTE #0007 \"B Attivato 24:00:00", std::nullopt},
        {"separators in the date", "1//05 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"a day no month has", "31/04 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"30 February", "30/02 - UTENTE #0007 \"B Attivato 14:23:45", std::nullopt},
        {"29 February: the last leap year's", "29/02 - UTENTE #0007 \"B Attivato 14:23:45",
         row("0007", "29/02/2024", "14:23:45", " ", "B", " ", "20240229")},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(parseEventLine(c.line, kPcDate, "Attivato"), c.row) << c.name;
}

TEST(EventLineTest, DownloadedLinesDropTheirEightCharacterPrefix) {
    // Dropping the eight characters "   1)   " leaves a live-format line. With the PC date 1 March
    // 2004, 28/02 is the day before, so the year is 2004 and the key is 20040228.
    EXPECT_EQ(parseDownloadedLine("   1)   28/02 - USER #0042 CHANNEL \"D Activated 23:59:59",
                                  QDate(2004, 3, 1), "Activated"),
              row("0042", "28/02/2004", "23:59:59", " ", "D", " ", "20040228"));
    // Seven characters are shorter than the prefix, so nothing is left to parse.
    EXPECT_EQ(parseDownloadedLine("1234567", kPcDate, "Activated"), std::nullopt);
    // Here the eight characters dropped are "12/05 - ", so the remainder has no date where one
    // must be.
    EXPECT_EQ(parseDownloadedLine("12/05 - USER #0042 CHANNEL \"D Activated 23:59:59", kPcDate,
                                  "Activated"),
              std::nullopt);
}

// The year of a line that carries only day and month: the one nearest the PC's date, never more
// than a day ahead of it.
TEST(EventLineTest, TheYearPutsTheDayNearestThePcsDate) {
    struct Case {
        const char* name;
        int day, month;
        QDate pc;
        std::optional<int> year;
    } cases[] = {
        {"today", 13, 12, QDate(2026, 12, 13), 2026},
        {"yesterday", 12, 12, QDate(2026, 12, 13), 2026},
        {"tomorrow: a unit a little ahead", 14, 12, QDate(2026, 12, 13), 2026},
        {"two days ahead is last year's", 15, 12, QDate(2026, 12, 13), 2025},
        {"31/12 seen on New Year's Day", 31, 12, QDate(2027, 1, 1), 2026},
        {"01/01 seen on New Year's Eve", 1, 1, QDate(2026, 12, 31), 2027},
        {"01/01 seen on 30 December", 1, 1, QDate(2026, 12, 30), 2026},
        {"early in the year", 20, 1, QDate(2026, 12, 13), 2026},
        {"29/02 in a leap year", 29, 2, QDate(2028, 3, 1), 2028},
        {"29/02 seen the day before", 29, 2, QDate(2028, 2, 28), 2028},
        {"29/02 in a year without one", 29, 2, QDate(2027, 6, 1), 2024},
        {"29/02 across a century that is no leap year", 29, 2, QDate(2100, 3, 1), 2096},
        {"31/04", 31, 4, QDate(2026, 12, 13), std::nullopt},
        {"year 1", 2, 1, QDate(1, 1, 1), 1},
        {"before year 1", 3, 1, QDate(1, 1, 1), std::nullopt},
    };
    // Worked: 15/12 against 13/12/2026 would be two days ahead, past the one-day allowance, so
    // 2025 is chosen. 03/01 seen on 01/01/0001 would need year 0, so there is no year.
    for (const Case& c : cases) EXPECT_EQ(eventYear(c.day, c.month, c.pc), c.year) << c.name;
}

// Two rows are one event only when user, date, time, channel and both flags are equal.
TEST(EventLineTest, OneEventIsEqualInEveryFieldButItsSortKey) {
    const EventRow a = row("0007", "02/06/2026", "11:00:00", " ", "A", " ", "20260602");
    // A row with an empty sort key has the same identity, so the key plays no part in it.
    EXPECT_EQ(eventIdentity(a), eventIdentity(row("0007", "02/06/2026", "11:00:00", " ", "A", " ",
                                                  "")));
    // Each row below differs from a in one identity field; the last is a disabled-code row with
    // empty channel fields.
    for (const EventRow& other : {
             row("0008", "02/06/2026", "11:00:00", " ", "A", " ", "20260602"),
             row("0007", "03/06/2026", "11:00:00", " ", "A", " ", "20260603"),
             row("0007", "02/06/2026", "11:00:01", " ", "A", " ", "20260602"),
             row("0007", "02/06/2026", "11:00:00", " ", "B", " ", "20260602"),
             row("0007", "02/06/2026", "11:00:00", " ", "A", "X", "20260602"),
             row("0007", "02/06/2026", "11:00:00", "X", "", "", "20260602"),
         })
        EXPECT_NE(eventIdentity(a), eventIdentity(other))
            << QStringList({other.NumUte, other.Data, other.Ora, other.AbUte, other.Canale,
                            other.AbCh})
                   .join(u'|')
                   .toStdString();
    EXPECT_EQ(dayKeyOf(a), QStringLiteral("02-06-2026"));
}

TEST(EventLineTest, DayFilesAreNamedByTheirDate) {
    // dayKey zero-pads day and month, so 5 and 12 give 05-12; the file is that key under Archivi
    // with the .kvr extension.
    EXPECT_EQ(dayFilePath(dayKey(5, 12, 2026)), QStringLiteral("\\Archivi\\Eventi_05-12-2026.kvr"));
    EXPECT_EQ(dayKey(31, 1, 2004), QStringLiteral("31-01-2004"));
}

}  // namespace
}  // namespace kvr
