#include <gtest/gtest.h>

#include "events/eventline.h"

namespace kvr {
namespace {

const QString k2026 = QStringLiteral("2026");

struct LineCase {
    const char* name;
    QByteArray line;
    std::optional<EventRow> row;
};

EventRow row(const char* num, const char* data, const char* ora, const char* abUte,
             const char* canale, const char* abCh, const char* ord) {
    return {QString::fromLatin1(num),   QString::fromLatin1(data),   QString::fromLatin1(ora),
            QString::fromLatin1(abUte), QString::fromLatin1(canale), QString::fromLatin1(abCh),
            QString::fromLatin1(ord)};
}

TEST(EventLineTest, LiveLinesBecomeRowsOrNothing) {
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
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(parseEventLine(c.line, k2026, "Attivato"), c.row) << c.name;
}

TEST(EventLineTest, DownloadedLinesDropTheirEightCharacterPrefix) {
    EXPECT_EQ(parseDownloadedLine("   1)   28/02 - USER #0042 CHANNEL \"D Activated 23:59:59",
                                  QStringLiteral("2004"), "Activated"),
              row("0042", "28/02/2004", "23:59:59", " ", "D", " ", "20040228"));
    EXPECT_EQ(parseDownloadedLine("1234567", k2026, "Activated"), std::nullopt);
    EXPECT_EQ(parseDownloadedLine("12/05 - USER #0042 CHANNEL \"D Activated 23:59:59", k2026,
                                  "Activated"),
              std::nullopt);
}

TEST(EventLineTest, DayFilesAreNamedByTheirDate) {
    EXPECT_EQ(dayFilePath(dayKey(5, 12, 2026)), QStringLiteral("\\Archivi\\Eventi_05-12-2026.kvr"));
    EXPECT_EQ(dayKey(31, 1, 2004), QStringLiteral("31-01-2004"));
}

}  // namespace
}  // namespace kvr
