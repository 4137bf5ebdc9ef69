// The rules of the settings windows without the windows: what a number box keeps, what OK
// accepts, and that a change is in use only once the settings file holds it.

#include "app/usersettings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>

#include <functional>
#include <string>
#include <vector>

#include "support/support.h"

namespace kvr {
namespace {

TEST(NumberBox, KeepsDigitsUpToTheLimit) {
    struct Case {
        const char* typed;
        int maximum;
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"1a2b5", 1440, "125"},
        {"2000", 1440, "1440"},
        {"1441", 1440, "1440"},
        {"1440", 1440, "1440"},
        {"5000", 1000, "1000"},
        {"-3.5e+2 min", 1440, "352"},
        {"1234567890123456789012345678901234567890", 1440, "1440"},  // 40 digits
        {"00000000000000000000000000000000000007", 1440, "00000000000000000000000000000000000007"},
        {"abc", 1000, ""},
        {"", 1000, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(numberBoxText(QString::fromUtf8(c.typed), c.maximum), QString::fromUtf8(c.kept));
    }
    // Digits of other scripts are not the digits 0 to 9.
    EXPECT_EQ(numberBoxText(u"\u0661\u0662", 1440), QString());
}

TEST(CheckMinutes, OkAcceptsMinutesOnlyWhenTheCheckIsOnAndSet) {
    struct Case {
        bool automatic;
        const char* minutes;
        std::optional<int> reported;
    };
    const std::vector<Case> cases = {
        {false, "45", 0}, {false, "", 0},  {true, "45", 45},          {true, "1440", 1440},
        {true, "007", 7}, {true, "", {}}, {true, "0", {}}, {true, "000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.automatic ? "on, " : "off, ") + c.minutes);
        EXPECT_EQ(checkMinutesAtOk(c.automatic, QString::fromLatin1(c.minutes)), c.reported);
    }
}

// Each setter writes its line and only then changes the value in use; a failed write leaves the
// file and the value as they were.
TEST(SettingChanges, WrittenFirstThenUsed) {
    using Setter = std::function<Status(const AppPaths&, Impostazioni&, int)>;
    struct Case {
        const char* name;
        Setter set;
        int value;
        int Impostazioni::*field;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"check", setCheckMinutes, 0, &Impostazioni::MinutiCheck, "CHECK=0\r\n"},
        {"today's events", setTodayEvents, 1000, &Impostazioni::NumEvOd, "NUMEVOD=1000\r\n"},
        // The printer's name is written with its index, in the same write.
        {"printer",
         [](const AppPaths& paths, Impostazioni& imp, int index) {
             return setPrinter(paths, imp, index, QStringLiteral("Ink"));
         },
         2, &Impostazioni::IndiceStampante, "PRN=2\r\nPRNNAME=Ink\r\n"},
        // The PDF file in the printer's place: no printer's index, and its own name.
        {"the PDF file",
         [](const AppPaths& paths, Impostazioni& imp, int) {
             return setPdfDestination(paths, imp);
         },
         -1, &Impostazioni::IndiceStampante, "PRN=-1\r\nPRNNAME=*PDF\r\n"},
    };
    const QByteArray before =
        "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\nCHECK=5\r\nNUMEVOD=25\r\nPRN=0\r\n";
    enum Obstacle { None, TempIsAFolder, ReadOnly };
    for (const Case& c : cases) {
        for (const Obstacle obstacle : {None, TempIsAFolder, ReadOnly}) {
            const bool writable = obstacle == None;
            SCOPED_TRACE(std::string(c.name) + ", obstacle " + std::to_string(obstacle));
            test::TempProgramDir dir;
            dir.writeFile(kImpostazioni, before);
            // A folder where the new file is written: even root cannot write it.
            if (obstacle == TempIsAFolder) QDir().mkpath(dir.path(kImpostazioniTmp));
            if (obstacle == ReadOnly)
                QFile::setPermissions(dir.path(kImpostazioni),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup);
            Impostazioni imp{1, "9600,N,8,1", 1, 5, 25, 0, {}, {}};
            const Impostazioni old = imp;
            const Status s = c.set(dir.paths(), imp, c.value);
            EXPECT_EQ(bool(s), writable);
            const QByteArray after = dir.readFile(kImpostazioni);
            if (writable) {
                EXPECT_EQ(imp.*c.field, c.value);
                EXPECT_TRUE(after.contains(c.line)) << after.toStdString();
                // Each line written replaces its own or, when the file has none, is added.
                EXPECT_EQ(after.count("\r\n"), 5 + QByteArray(c.line).count("\r\n"));
                if (c.field == &Impostazioni::IndiceStampante) {
                    const bool pdf = c.value < 0;
                    EXPECT_EQ(imp.printerName, pdf ? QString() : QStringLiteral("Ink"));
                    EXPECT_EQ(imp.pdfFile, pdf);
                }
            } else {
                EXPECT_EQ(imp, old);
                EXPECT_EQ(after, before);
                EXPECT_EQ(s.code(), Code::File);
            }
        }
    }
}

}  // namespace
}  // namespace kvr
