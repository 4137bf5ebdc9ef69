// The gap report: the events of the unit's list that the day files lack, found without writing.

#include <gtest/gtest.h>
#include <QDir>

#include "events/eventday.h"
#include "operations/gaps.h"
#include "support/support.h"

namespace kvr {
namespace {

const QDate kToday(2026, 12, 5);

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// A capture of the event list, as the download writes it, on 5 December 2026.
const QByteArray kCapture =
    "2\r\n"
    "   1)   20/12 - UTENTE #0001 CANALE \"B Attivato 10:00:00\r\n"  // last year, no file
    "   2)   04/12 - UTENTE #0002 CANALE \"A Attivato 08:00:00\r\n"  // in its file
    "   2)   04/12 - UTENTE #0002 CANALE \"B Attivato 08:00:00\r\n"  // the same second, channel B
    "   3)   04/12 - UTENTE #0003 CANALE \"A Attivato 09:00:00\r\n"  // not in its file
    "   4)   04/12 - UTENTE #0003 CANALE \"A Attivato 09:00:00\r\n"  // listed twice
    "TOTALE 5\r\n"
    "   5)   05/12 - UTENTE #0004 CODICE DISABILITATO 07:00:00\r\n"  // today, no file
    "\r\n"
    "   6)   05/12 - UTENTE #0009 CANALE \"A Attivato 07:30:00\r\n";  // after the list

class GapsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.writeFile(kGapCapture, kCapture);
        Status s;
        auto day = EventDay::open(dir.paths(), testKey(), QStringLiteral("04-12-2026"), &s);
        ASSERT_TRUE(day) << s.detail().toStdString();
        EventRow row{"0002", "04/12/2026", "08:00:00", " ", "A", " ", "20261204"};
        ASSERT_TRUE(day->append(row));
        row.Ora = QStringLiteral("09:00:01");  // the same user a second later is another event
        ASSERT_TRUE(day->append(row));
    }

    Status gaps(const QDate& from, const QDate& to) {
        return findGaps(dir.path(kGapCapture), dir.paths(), testKey(), kToday, "Attivato", from, to,
                        report);
    }

    QStringList files() const {
        return QDir(dir.path(kArchivi)).entryList({QStringLiteral("Eventi_*")}, QDir::Files);
    }

    test::TempProgramDir dir;
    GapReport report;
};

TEST_F(GapsTest, EachDayListsTheEventsItsFileLacks) {
    const struct {
        const char* name;
        QDate from, to;
        int listed;
        QStringList missing;  // "dd/MM/yyyy NumUte Ora"
    } cases[] = {
        {"every day",
         QDate(1, 1, 1),
         QDate(9999, 12, 31),
         6,
         {"20/12/2025 0001 10:00:00", "04/12/2026 0002 08:00:00", "04/12/2026 0003 09:00:00",
          "05/12/2026 0004 07:00:00"}},
        {"one day",
         QDate(2026, 12, 4),
         QDate(2026, 12, 4),
         4,
         {"04/12/2026 0002 08:00:00", "04/12/2026 0003 09:00:00"}},
        {"this year",
         QDate(2026, 1, 1),
         QDate(2026, 12, 31),
         5,
         {"04/12/2026 0002 08:00:00", "04/12/2026 0003 09:00:00", "05/12/2026 0004 07:00:00"}},
        {"no day of the list", QDate(2026, 6, 1), QDate(2026, 6, 30), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(gaps(c.from, c.to));
        QStringList missing;
        for (auto day = report.missing.cbegin(); day != report.missing.cend(); ++day)
            for (const ListedEvent& e : day.value())
                missing << day.key().toString(QStringLiteral("dd/MM/yyyy")) + u' ' + e.row.NumUte +
                               u' ' + e.row.Ora;
        EXPECT_EQ(missing, c.missing);
        EXPECT_EQ(report.listed, c.listed);
        EXPECT_EQ(report.missingCount(), c.missing.size());
    }
    // Nothing was written: no day file was made, the existing one holds its two events.
    EXPECT_EQ(files(), QStringList{"Eventi_04-12-2026.kvr"});
}

TEST_F(GapsTest, AnUnreadableDayFileFailsTheReportNamingIt) {
    const QByteArray damaged = "this is not a database";
    dir.writeFile(u"\\Archivi\\Eventi_04-12-2026.kvr", damaged);
    const Status s = gaps(QDate(1, 1, 1), QDate(9999, 12, 31));
    EXPECT_EQ(s.code(), Code::Damaged);
    EXPECT_EQ(s.file(), dir.path(u"\\Archivi\\Eventi_04-12-2026.kvr"));
    EXPECT_EQ(report.missingCount(), 0);  // not "everything of that day is missing"
    EXPECT_EQ(dir.readFile(u"\\Archivi\\Eventi_04-12-2026.kvr"), damaged);
}

}  // namespace
}  // namespace kvr
