/*
 * Tests the settings file reader and writer against exact bytes on disk. Each case builds a
 * temporary program folder through SettingsFixture, writes the raw file, then checks either the
 * value read or the bytes left behind, and after each rewrite that no temporary file remains. The
 * key lookup (LeggiImpostazione) and the line-replacing writers (ScriviImpostazione,
 * ScriviImpostazioni, ScriviTutto) come first, then the defaults and range rules of
 * LeggiImpostazioni, the printer and PDF lines, and the printer-list helpers. Those helpers are
 * fed by FakePrinters instead of the system's printer list.
 */
#include "base/settings.h"

#include <gtest/gtest.h>
#include <QDir>

#include <string>
#include <vector>

#include "base/printers.h"
#include "support/support.h"

namespace kvr {

// Readable failure messages for the defaults table.
void PrintTo(const Impostazioni& s, std::ostream* os) {
    *os << "{COM " << s.NumCom << ", " << s.Settings.toStdString() << ", LINGUA " << s.Lingua
        << ", CHECK " << s.MinutiCheck << ", NUMEVOD " << s.NumEvOd << ", PRN " << s.IndiceStampante
        << ", DBKEY " << s.ChiaveDb.toStdString() << ", PRNNAME " << s.printerName.toStdString()
        << "}";
}

namespace {

// The settings file's name in the form the TempProgramDir helpers take, with its leading
// backslash.
constexpr QStringView kSettings = u"\\Impost.stp";
// The temporary file a rewrite goes through; after every write, whether it succeeded or failed,
// the tests expect it to be gone.
constexpr QStringView kTemp = u"\\Setup.tmp";

// Builds expected file contents from a C string; it stops at the first NUL, so content holding a
// NUL is built with an explicit length instead.
QByteArray bytes(const char* text) {
    return QByteArray(text);
}

// A program folder with a settings file holding the given bytes.
struct SettingsFixture {
    // Writes the given bytes as the settings file; the default constructor below leaves the folder
    // without one.
    explicit SettingsFixture(const QByteArray& content) { dir.writeFile(kSettings, content); }
    SettingsFixture() = default;
    // Builds a new SettingsFile from the folder's paths on each call, so a test may take one per
    // read or keep one for several writes.
    SettingsFile file() const { return SettingsFile(dir.paths()); }
    QByteArray content() const { return dir.readFile(kSettings); }
    bool tempRemains() const { return dir.paths().exists(kTemp); }

    test::TempProgramDir dir;
};

// The value is the text after the first '=' of the first line holding key plus '=', trimmed, where
// a DBKEY line never counts. For example, "X=1 COM=3" holds "COM=", so COM reads "1 COM=3".
// "COMX=4" gives nothing, because it holds "COMX=" and not "COM=". Lookup is case-sensitive, and
// CR, LF or CR LF each end a line.
TEST(SettingsRead, FindsTheValueBehindTheFirstEqualsSign) {
    struct Case {
        const char* name;
        QByteArray content;
        const char* key;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"COM first", "COM=3\r\nSETTINGS=9600,N,8,1\r\nLINGUA=1\r\n", "COM", "3"},
        {"COM among others", "SETTINGS=9600,N,8,1\r\nCOM=3\r\nLINGUA=1\r\n", "COM", "3"},
        {"COM last, no line end", "LINGUA=1\r\nCHECK=60\r\nCOM=3", "COM", "3"},
        {"spaces around the value", "CHECK=  15  \r\n", "CHECK", "15"},
        {"value holding =", "DBKEY=ab=cd\r\n", "DBKEY", "ab=cd"},
        {"first = of the line", "X=1 COM=3\r\n", "COM", "1 COM=3"},
        {"first matching line wins", "COM=2\r\nCOM=3\r\n", "COM", "2"},
        {"case-sensitive", "com=3\r\n", "COM", ""},
        {"key needs its =", "COM 3\r\nCOMX=4\r\n", "COM", ""},
        {"lone LF ends a line", "A=1\nCOM=4\nB=2", "COM", "4"},
        {"lone CR ends a line", "A=1\rCOM=4\rB=2", "COM", "4"},
        {"empty value", "PRN=\r\n", "PRN", ""},
        {"empty file", "", "COM", ""},
        {"never from the passphrase line", "DBKBD=gSQR=8\r\nYNN=5\r\n", "COM", "3"},
        {"the passphrase holding another key", "DBKEY=aCOM=9\r\n", "DBKEY", "aCOM=9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per case, so no case sees the file of another.
        const SettingsFixture fixture(c.content);
        EXPECT_EQ(fixture.file().LeggiImpostazione(QString::fromLatin1(c.key)).toStdString(),
                  c.value);
    }
}

// Without a file nothing fails: every key reads as an empty string.
TEST(SettingsRead, MissingFileGivesEmptyValues) {
    const SettingsFixture fixture;
    EXPECT_FALSE(fixture.file().exists());
    EXPECT_TRUE(fixture.file().LeggiImpostazione(u"COM").isEmpty());
}

// The file is found whatever the case of its name, as on the system it comes from.
TEST(SettingsRead, FindsTheFileWithoutRegardToCase) {
    test::TempProgramDir dir;
    // The name is written in upper case, unlike kSettings.
    dir.writeFile(u"\\IMPOST.STP", "COM=4\r\n");
    SettingsFile file(dir.paths());
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.LeggiImpostazione(u"COM"), QStringLiteral("4"));

    ASSERT_TRUE(file.ScriviImpostazione(u"COM", QStringLiteral("COM=5")).isOk());
    // The rewrite keeps the upper-case name and leaves no second file beside it: the folder holds
    // exactly one file afterwards, so no temporary file remains either.
    EXPECT_EQ(QDir(dir.paths().programDir()).entryList(QDir::Files),
              QStringList{QStringLiteral("IMPOST.STP")});
    EXPECT_EQ(dir.readFile(u"\\IMPOST.STP"), bytes("COM=5\r\n"));
}

// Every line that holds key plus '=' anywhere, even inside a comment-like line such as "# old
// CHECK=5", is replaced whole by the new line. A key with no line gets one appended at the end.
// All other lines, unknown or empty, stay in their order, every line end becomes CR LF and a last
// line without an end gets one. A DBKEY line is never taken for another key.
TEST(SettingsRewrite, ReplacesEveryLineOfTheKeyAddsAMissingOneAndCarriesTheRestInOrder) {
    struct Case {
        const char* name;
        QByteArray before;
        const char* key;
        const char* newLine;
        QByteArray after;
    };
    const std::vector<Case> cases = {
        {"key with no line: added last", "COM=3\r\nLINGUA=1\r\nPRN=0\r\n", "NUMEVOD", "NUMEVOD=50",
         "COM=3\r\nLINGUA=1\r\nPRN=0\r\nNUMEVOD=50\r\n"},
        {"only a site's key: kept, key added", "DBKEY=site\r\n", "COM", "COM=2",
         "DBKEY=site\r\nCOM=2\r\n"},
        {"other lines kept in order, unknown ones too", "COM=3\r\nFOO\r\nCHECK=60\r\nBAR=1\r\n",
         "CHECK", "CHECK=15", "COM=3\r\nFOO\r\nCHECK=15\r\nBAR=1\r\n"},
        {"every matching line, key anywhere", "CHECK=1\r\nCOM=3\r\n# old CHECK=5\r\n", "CHECK",
         "CHECK=2", "CHECK=2\r\nCOM=3\r\nCHECK=2\r\n"},
        {"line ends become CR LF", "COM=3\nCHECK=60\rX=1", "CHECK", "CHECK=15",
         "COM=3\r\nCHECK=15\r\nX=1\r\n"},
        {"empty lines kept", "COM=3\r\n\r\nCHECK=60\r\n\r\n", "COM", "COM=1",
         "COM=1\r\n\r\nCHECK=60\r\n\r\n"},
        {"empty file gets the line", "", "COM", "COM=1", "COM=1\r\n"},
        // The passphrase line of this one was lost to the port's line once.
        {"passphrase holding another key's name: kept", "DBKEY=sTTINGSCOM=1\r\nCOM=2\r\n",
         "COM", "COM=3", "DBKEY=sTTINGSCOM=1\r\nCOM=3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture(c.before);
        SettingsFile file = fixture.file();
        // The second argument is the whole new line, key and '=' included, not just the value.
        const Status status =
            file.ScriviImpostazione(QString::fromLatin1(c.key), QString::fromLatin1(c.newLine));
        // On failure the status detail is printed beside the check.
        EXPECT_TRUE(status.isOk()) << status.detail().toStdString();
        EXPECT_EQ(fixture.content().toStdString(), c.after.toStdString());
        EXPECT_FALSE(fixture.tempRemains());
    }
}

// COM is replaced where it stands, while SETTINGS and LINGUA have no line and are appended in the
// order the pairs are given.
TEST(SettingsRewrite, SeveralKeysInOneWrite) {
    SettingsFixture fixture("DBKEY=site\r\nCOM=1\r\nCHECK=60\r\n");
    SettingsFile file = fixture.file();
    ASSERT_TRUE(file.ScriviImpostazioni(
        {{QStringLiteral("COM"), QStringLiteral("COM=4")},
         {QStringLiteral("SETTINGS"), QStringLiteral("SETTINGS=2400,N,8,1")},
         {QStringLiteral("LINGUA"), QStringLiteral("LINGUA=2")}}));
    EXPECT_EQ(fixture.content(),
              bytes("DBKEY=site\r\nCOM=4\r\nCHECK=60\r\nSETTINGS=2400,N,8,1\r\nLINGUA=2\r\n"));
    EXPECT_FALSE(fixture.tempRemains());
}

// A site's DBKEY line is written by hand before the first start: losing it would lock every
// database made with it. A TRACE line asked for by support must outlive the first detection.
TEST(SettingsRewrite, ScriviTuttoKeepsTheSitesOwnLines) {
    // ScriviTutto writes the given lines in order and drops every old line except DBKEY and TRACE,
    // which follow the new lines as DBKEY first, then TRACE, whatever their old order. The old
    // DBKEY line is dropped when the new lines bring their own. A line only counts as TRACE when
    // it holds TRACE= outside a DBKEY line.
    struct Case {
        const char* name;
        QByteArray before;  // empty: no file
        QStringList lines;
        QByteArray after;
    };
    const QStringList six = {"COM=3",    "SETTINGS=4800,N,8,1", "LINGUA=1",
                             "CHECK=60", "NUMEVOD=25",          "PRN=-1"};
    const QByteArray sixBytes =
        "COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\nNUMEVOD=25\r\nPRN=-1\r\n";
    const std::vector<Case> cases = {
        {"no file", {}, six, sixBytes},
        {"only the key", "DBKEY=site secret\r\n", six, sixBytes + "DBKEY=site secret\r\n"},
        {"key among old lines, its value holding =", "COM=8\r\nDBKEY=a=b\r\nFOO\r\n", six,
         sixBytes + "DBKEY=a=b\r\n"},
        {"the new lines bring their own key",
         "DBKEY=old\r\n",
         {"COM=1", "DBKEY=new"},
         "COM=1\r\nDBKEY=new\r\n"},
        {"the trace line is kept too, after the key", "TRACE=/var/log/kvr.trace\r\nDBKEY=s\r\n",
         six, sixBytes + "DBKEY=s\r\nTRACE=/var/log/kvr.trace\r\n"},
        {"a passphrase holding TRACE= is no trace line", "DBKEY=xTRACE=y\r\n", six,
         sixBytes + "DBKEY=xTRACE=y\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture;
        // An empty before means the file is not written at all, which is how the "no file" case
        // starts without one.
        if (!c.before.isEmpty()) fixture.dir.writeFile(kSettings, c.before);
        ASSERT_TRUE(fixture.file().ScriviTutto(c.lines));
        EXPECT_EQ(fixture.content(), c.after);
    }
}

// Unlike ScriviTutto, a single-key rewrite of a missing file returns Code::NotFound and creates
// neither the file nor a temporary one.
TEST(SettingsRewrite, MissingFileIsReportedAndNotCreated) {
    SettingsFixture fixture;
    SettingsFile file = fixture.file();
    EXPECT_EQ(file.ScriviImpostazione(u"COM", QStringLiteral("COM=1")).code(), Code::NotFound);
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(fixture.tempRemains());
}

// Damaged or foreign content must neither crash the reader nor hide the keys of the other lines,
// and a rewrite must carry it through byte for byte.
TEST(SettingsBadInput, OtherLinesAreReadAndCarriedThroughByteForByte) {
    // Cycles through all 256 byte values and keeps 253 of them per round, until 1 MiB is reached,
    // so the file is one line with no '=' and no key.
    QByteArray binary;  // every byte value except the line ends and "=", no line end at all
    for (int i = 0; binary.size() < 1024 * 1024; ++i) {
        const char b = static_cast<char>(i % 256);
        if (b != '\r' && b != '\n' && b != '=') binary += b;
    }
    const QByteArray longValue(1024 * 1024, 'x');
    // Latin-1 bytes above 127 and an embedded NUL; the length is sizeof minus one, so only the
    // terminator is dropped and the NUL inside stays part of the content.
    static const char kOdd[] = "NOTA=caff\xE8 \xFF\x80\r\nX\0Y=1\r\n";
    const QByteArray oddBytes(kOdd, sizeof kOdd - 1);  // the NUL inside included

    struct Case {
        const char* name;
        QByteArray before;
        const char* readKey;
        QString readValue;
        QByteArray after;  // after rewriting COM to "COM=5"
    };
    // With no line end the whole file is one line: "PRN=1 COM=3 CHECK=15" holds "COM=", so the
    // rewrite replaces it all with "COM=5", and CHECK reads as everything after its first '='.
    // Bytes above 127 read as their Latin-1 characters, and a NUL does not end a line, so "X\0Y=1"
    // still gives Y the value 1.
    const std::vector<Case> cases = {
        {"1 MB line", "LONG=" + longValue + "\r\nCOM=3\r\nCHECK=15\r\n", "CHECK", "15",
         "LONG=" + longValue + "\r\nCOM=5\r\nCHECK=15\r\n"},
        {"no line end at all", binary, "COM", "", binary + "\r\nCOM=5\r\n"},
        {"no line end, key inside", "PRN=1 COM=3 CHECK=15", "CHECK", "1 COM=3 CHECK=15",
         "COM=5\r\n"},
        {"bytes above 127", oddBytes + "COM=3\r\n", "NOTA",
         QStringLiteral("caff\u00E8 \u00FF\u0080"), oddBytes + "COM=5\r\n"},
        {"NUL before a key", oddBytes + "COM=3", "Y", "1", oddBytes + "COM=5\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFixture fixture(c.before);
        SettingsFile file = fixture.file();
        EXPECT_EQ(file.LeggiImpostazione(QString::fromLatin1(c.readKey)), c.readValue);
        EXPECT_TRUE(file.ScriviImpostazione(u"COM", QStringLiteral("COM=5")).isOk());
        // A plain comparison with a fixed message, so a 1 MB mismatch is not printed byte by byte.
        EXPECT_TRUE(fixture.content() == c.after) << "rewritten content differs";
        EXPECT_FALSE(fixture.tempRemains());
    }
}

TEST(SettingsAtomic, AStaleTemporaryFileIsOverwrittenAndRemoved) {
    SettingsFixture fixture("COM=3\r\nCHECK=60\r\n");
    // A 4096-byte temporary file under an upper-case name, left from an earlier write, must not
    // stop the rewrite, and afterwards none may remain.
    fixture.dir.writeFile(u"\\SETUP.TMP", QByteArray(4096, 'z'));  // left by an earlier crash
    SettingsFile file = fixture.file();
    ASSERT_TRUE(file.ScriviImpostazione(u"CHECK", QStringLiteral("CHECK=15")).isOk());
    EXPECT_EQ(fixture.content(), bytes("COM=3\r\nCHECK=15\r\n"));
    EXPECT_FALSE(fixture.tempRemains());
}

// The new file replaces the old one whole: nothing of a longer old file survives behind it.
TEST(SettingsAtomic, ScriviTuttoReplacesTheWholeFile) {
    // The old file is about 10 KB and the new one 17 bytes; the exact comparison shows that none
    // of the old tail stays behind the new content.
    SettingsFixture fixture("OLD=" + QByteArray(10000, 'o') + "\r\nCOM=8\r\n");
    SettingsFile file = fixture.file();
    ASSERT_TRUE(file.ScriviTutto({QStringLiteral("COM=2"), QStringLiteral("LINGUA=1")}).isOk());
    EXPECT_EQ(fixture.content(), bytes("COM=2\r\nLINGUA=1\r\n"));
    EXPECT_FALSE(fixture.tempRemains());
}

// Unlike ScriviImpostazione, which reports NotFound, ScriviTutto creates a file that does not
// exist.
TEST(SettingsAtomic, ScriviTuttoCreatesTheFileOnAFirstRun) {
    SettingsFixture fixture;
    SettingsFile file = fixture.file();
    ASSERT_TRUE(file.ScriviTutto({QStringLiteral("COM=2"), QStringLiteral("PRN=-1")}).isOk());
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(fixture.content(), bytes("COM=2\r\nPRN=-1\r\n"));
}

// When the new file cannot be made, the old one is left exactly as it was.
TEST(SettingsAtomic, AFailedWriteLeavesTheOldFileIntact) {
    const QByteArray original("COM=3\r\nCHECK=60\r\n");
    SettingsFixture fixture(original);
    // A directory under the temporary file's name makes the temporary file impossible to create;
    // all three writers must then return Code::File and leave the original bytes untouched.
    ASSERT_TRUE(QDir(fixture.dir.paths().programDir()).mkdir(QStringLiteral("Setup.tmp")));
    SettingsFile file = fixture.file();
    EXPECT_EQ(file.ScriviImpostazione(u"CHECK", QStringLiteral("CHECK=15")).code(), Code::File);
    EXPECT_EQ(file.ScriviTutto({QStringLiteral("COM=1")}).code(), Code::File);
    EXPECT_EQ(file.ScriviImpostazioni({{QStringLiteral("COM"), QStringLiteral("COM=2")},
                                       {QStringLiteral("LINGUA"), QStringLiteral("LINGUA=2")}})
                  .code(),
              Code::File);
    EXPECT_EQ(fixture.content(), original);
}

// The fields follow the order NumCom, Settings, Lingua, MinutiCheck, NumEvOd, IndiceStampante,
// ChiaveDb, printerName. COM outside 1 to 8 becomes 1; LINGUA outside 1 to 3 becomes the system
// language passed in; CHECK outside 0 to 1440 becomes 60. NUMEVOD is clamped to 1 to 1000, so 5000
// gives 1000 and 0 gives 1, with 25 when it is missing or not a number. PRN takes a leading signed
// integer and ignores what follows it ("7x" gives 7, "-3a" gives -3, "abc" gives 0). PRNNAME is
// percent-decoded.
TEST(SettingsDefaults, DamagedValuesGetSensibleDefaults) {
    const QString rate9600 = QStringLiteral("9600,N,8,1");
    // The key used when DBKEY is missing or blank.
    const QString dbKey = QStringLiteral("KTRVOX57MZPH");
    struct Case {
        const char* name;
        QByteArray content;
        Impostazioni expected;  // read with system language 2
    };
    // Rates such as 4800 and 1200 with N,8,1 are kept, while 19200,N,8,1, 9600,E,7,1 and
    // non-numbers fall back to 9600,N,8,1.
    const std::vector<Case> cases = {
        {"valid file",
         "COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=1\r\nCHECK=0\r\nNUMEVOD=1000\r\nPRN=-1\r\n"
         "DBKEY=secret\r\nPRNNAME=Laser%2Fduplex\r\n",
         {3, "4800,N,8,1", 1, 0, 1000, -1, "secret", "Laser/duplex"}},
        {"upper bounds",
         "COM=8\r\nLINGUA=3\r\nCHECK=1440\r\nNUMEVOD=1\r\nPRN=+2\r\n",
         {8, rate9600, 3, 1440, 1, 2, dbKey, {}}},
        {"every key missing", "FOO=1\r\n", {1, rate9600, 2, 60, 25, 0, dbKey, {}}},
        {"empty values",
         "COM=\r\nSETTINGS=\r\nLINGUA=\r\nCHECK=\r\nNUMEVOD=\r\nPRN=\r\nDBKEY=  \r\n",
         {1, rate9600, 2, 60, 25, 0, dbKey, {}}},
        {"not numbers",
         "COM=x\r\nSETTINGS=fast\r\nLINGUA=it\r\nCHECK=1h\r\nNUMEVOD=many\r\nPRN=abc\r\n",
         {1, rate9600, 2, 60, 25, 0, dbKey, {}}},
        {"above range",
         "COM=9\r\nSETTINGS=19200,N,8,1\r\nLINGUA=4\r\nCHECK=1441\r\nNUMEVOD=5000\r\nPRN=7x\r\n",
         {1, rate9600, 2, 60, 1000, 7, dbKey, {}}},
        {"below range",
         "COM=0\r\nSETTINGS=9600,E,7,1\r\nLINGUA=0\r\nCHECK=-1\r\nNUMEVOD=0\r\nPRN=-3a\r\n",
         {1, rate9600, 2, 60, 1, -3, dbKey, {}}},
        {"spaces around values",
         "COM=  3  \r\nCHECK=  15  \r\nSETTINGS= 1200,N,8,1 \r\n",
         {3, "1200,N,8,1", 2, 15, 25, 0, dbKey, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SettingsFixture fixture(c.content);
        EXPECT_EQ(LeggiImpostazioni(fixture.file(), 2), c.expected);
    }
}

// Without a file every field takes its default, and the language is the one passed in, here 3.
TEST(SettingsDefaults, MissingFileGivesEveryDefault) {
    const SettingsFixture fixture;
    const Impostazioni expected{1, "9600,N,8,1", 3, 60, 25, 0, "KTRVOX57MZPH", {}};
    EXPECT_EQ(LeggiImpostazioni(fixture.file(), 3), expected);
}

// The printer's two lines are written together, and its name, whatever the system calls the
// printer, is read back as it was without ever being taken for another key: a name holding
// "DBKEY=" must not change the databases' key, one holding "COM=" not the port. Every other line
// stays.
TEST(SettingsPrinter, TheNameIsWrittenBesideTheIndexAndReadBackAsItWas) {
    // writePrinter changes PRN where it stands and writes the name percent-encoded on a PRNNAME
    // line, appended when there is none. '=', '/', '*', '%', blanks, CR and LF are encoded, and
    // characters beyond Latin-1 are encoded as their UTF-8 bytes, so the stored name can never
    // hold '=' or a line end and always decodes back to the exact name.
    const QByteArray before =
        "COM=3\r\nSETTINGS=4800,N,8,1\r\nLINGUA=1\r\nCHECK=60\r\n"
        "NUMEVOD=25\r\nPRN=0\r\nDBKEY=site\r\nTRACE=t.log\r\n";
    const struct {
        const char* what;
        QString name;
        const char* line;  // the PRNNAME line written
    } cases[] = {
        {"a plain name", "HP_LaserJet", "PRNNAME=HP_LaserJet"},
        {"an instance", "Laser/duplex", "PRNNAME=Laser%2Fduplex"},
        {"no name", "", "PRNNAME="},
        {"another key in it", "xDBKEY=other COM=5", "PRNNAME=xDBKEY%3Dother%20COM%3D5"},
        {"beyond Latin-1, blanks at the ends", " Принтер 3 ",
         "PRNNAME=%20%D0%9F%D1%80%D0%B8%D0%BD%D1%82%D0%B5%D1%80%203%20"},
        {"a line end and a percent sign", "a\r\nPRN=9 100%", "PRNNAME=a%0D%0APRN%3D9%20100%25"},
        // A printer of that name is a printer, never taken for the PDF file.
        {"the PDF file's own value", "*PDF", "PRNNAME=%2APDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsFixture fixture(before);
        SettingsFile file = fixture.file();
        ASSERT_TRUE(writePrinter(file, 2, c.name));
        // Here the file has no PRNNAME line yet, so it lands after TRACE, at the very end.
        EXPECT_EQ(fixture.content(),
                  QByteArray(before).replace("PRN=0", "PRN=2") + c.line + "\r\n");
        // Read with a different system language than the one written, so the result depends on the
        // file alone.
        const Impostazioni read = LeggiImpostazioni(file, 1);
        EXPECT_EQ(read.IndiceStampante, 2);
        EXPECT_EQ(read.printerName, c.name);
        // The name "*PDF" is stored as "%2APDF", so it never matches the PDF marker line.
        EXPECT_FALSE(read.pdfFile);
        EXPECT_EQ(read.NumCom, 3);
        EXPECT_EQ(read.ChiaveDb, QStringLiteral("site"));
        // Written again: the line is replaced, not added.
        ASSERT_TRUE(writePrinter(file, 1, QStringLiteral("Fax")));
        // The second write replaces both the PRN and the PRNNAME line in place; the file keeps a
        // single PRNNAME line.
        EXPECT_EQ(fixture.content(),
                  QByteArray(before).replace("PRN=0", "PRN=1") + "PRNNAME=Fax\r\n");
    }
    // A file of a first run holds the name after the index.
    Impostazioni imp{3, "4800,N,8,1", 1, 60, 25, 1, {}, QStringLiteral("Ink")};
    // settingsLines emits no DBKEY line when ChiaveDb is empty, and PRNNAME follows PRN.
    EXPECT_EQ(settingsLines(imp), QStringList({"COM=3", "SETTINGS=4800,N,8,1", "LINGUA=1",
                                               "CHECK=60", "NUMEVOD=25", "PRN=1", "PRNNAME=Ink"}));
}

// The PDF file chosen in the printer's place: PRN -1 (no printer, for a reader that knows only
// the index) and PRNNAME=*PDF, read back as the PDF file whatever index stands beside it, and
// left again for a printer.
TEST(SettingsPrinter, ThePdfFileIsKeptInThePrintersPlace) {
    // writePdfDestination sets PRN to -1 and PRNNAME to the literal *PDF, each in place, and
    // leaves the DBKEY line alone.
    const QByteArray before = "COM=3\r\nNUMEVOD=25\r\nPRN=1\r\nPRNNAME=Fax\r\nDBKEY=site\r\n";
    SettingsFixture fixture(before);
    SettingsFile file = fixture.file();
    ASSERT_TRUE(writePdfDestination(file));
    EXPECT_EQ(fixture.content(),
              QByteArray(before).replace("PRN=1", "PRN=-1").replace("PRNNAME=Fax", "PRNNAME=*PDF"));
    Impostazioni read = LeggiImpostazioni(file, 1);
    EXPECT_TRUE(read.pdfFile);
    EXPECT_EQ(read.IndiceStampante, -1);
    EXPECT_EQ(read.printerName, QString());
    EXPECT_EQ(read.ChiaveDb, QStringLiteral("site"));
    // The last two of the lines settingsLines builds; there are no more after them, so there is no
    // DBKEY line here, even though the key "site" is set.
    EXPECT_EQ(settingsLines(read).mid(5), QStringList({"PRN=-1", "PRNNAME=*PDF"}));

    // An index written beside it by hand chooses no printer.
    SettingsFixture edited("COM=3\r\nPRN=2\r\nPRNNAME=*PDF\r\n");
    // When PRNNAME is *PDF, the index in the file is overruled and read as -1.
    read = LeggiImpostazioni(edited.file(), 1);
    EXPECT_TRUE(read.pdfFile);
    EXPECT_EQ(read.IndiceStampante, -1);

    // Writing a printer afterwards replaces the *PDF line, and the PDF flag is cleared on the next
    // read.
    ASSERT_TRUE(writePrinter(file, 0, QStringLiteral("Laser")));
    read = LeggiImpostazioni(file, 1);
    EXPECT_FALSE(read.pdfFile);
    EXPECT_EQ(read.printerName, QStringLiteral("Laser"));
}

// A PrinterList with fixed answers; the default name is empty unless it is given.
class FakePrinters : public PrinterList {
  public:
    FakePrinters(QStringList names, QString current, QString standard = {})
        : names_(std::move(names)), current_(std::move(current)), default_(std::move(standard)) {}
    QStringList deviceNames() const override { return names_; }
    QString currentDeviceName() const override { return current_; }
    QString defaultDeviceName() const override { return default_; }

  private:
    QStringList names_;
    QString current_;
    QString default_;
};

// The result is the index of the first exact match of the current name. A name not in the list
// gives the list's size (2 for two printers, 1 for "laser" against "Laser"), and an empty list
// gives -1.
TEST(SettingsPrinters, IndiceStampanteCorrenteFindsTheCurrentPrinter) {
    struct Case {
        const char* name;
        QStringList names;
        QString current;
        int index;
    };
    const std::vector<Case> cases = {
        {"no printers", {}, "", -1},
        {"current at index 2", {"Laser", "Fax", "Ink", "PDF"}, "Ink", 2},
        {"first of equal names", {"Laser", "Ink", "Ink"}, "Ink", 1},
        {"current not in the list", {"Laser", "Fax"}, "Gone", 2},
        {"names compare exactly", {"laser"}, "Laser", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndiceStampanteCorrente(FakePrinters(c.names, c.current)), c.index);
    }
}

// The printer window selects the printer in use; an index the list no longer reaches (a printer
// removed), or a name the list no longer holds, selects the system's default instead and says
// so.
TEST(SettingsPrinters, PrinterToShowFallsBackWhenTheSettingsPrinterIsGone) {
    // With a name, the printer is found by name wherever it moved, and if it is gone the system
    // default's index is used, or 0 when there is no default. Without a name, an index out of
    // range falls back to the current printer's index, or 0 when the current one is not listed, as
    // in the case with current "Gone" and default Fax. Each of these fallbacks sets replaced. With
    // no printers installed the result is -1 and nothing is reported as replaced.
    struct Case {
        const char* name;
        QStringList names;
        QString current;
        int indiceStampante;
        QString printerName;
        int index;
        bool replaced;
        // Applies to every case that does not give its own, so only the last named case runs
        // without a default.
        QString standard = QStringLiteral("Fax");  // the system's default
    };
    const QStringList three = {"Laser", "Fax", "Ink"};
    const std::vector<Case> cases = {
        {"the settings' printer", three, "Ink", 2, "", 2, false},
        {"printer removed: the default", three, "Fax", 5, "", 1, true},
        {"printer removed, default unknown: the first", three, "Gone", 3, "", 0, true},
        {"none before, printers now", three, "Fax", -1, "", 1, false},
        {"none installed", {}, "", 0, "", -1, false},
        {"none installed, index kept", {}, "", 4, "", -1, false},
        {"named, where the index says", three, "Ink", 2, "Ink", 2, false},
        {"named, moved in the list", three, "Ink", 0, "Ink", 2, false},
        {"named and removed: the default", three, "Old", 1, "Old", 1, true},
        {"named and removed, no default: the first", three, "Old", 2, "Old", 0, true, ""},
        {"named, none installed", {}, "Old", 0, "Old", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current printer is the one the start routine chose.
        const PrinterShown shown = printerToShow(FakePrinters(c.names, c.current, c.standard),
                                                 c.indiceStampante, c.printerName);
        EXPECT_EQ(shown.index, c.index);
        EXPECT_EQ(shown.replaced, c.replaced);
    }
}

// Only "smaller than the count" is tested; the start routine rejects negative indexes itself.
TEST(SettingsPrinters, StampanteValidaComparesWithTheCount) {
    // Valid means the index is below the printer count; -1 passes even with no printers, while 0
    // fails when there are none.
    const FakePrinters three({"Laser", "Fax", "Ink"}, "Laser");
    const FakePrinters none({}, "");
    struct Case {
        const PrinterList* printers;
        int index;
        bool valid;
    };
    const std::vector<Case> cases = {
        {&three, 0, true},  {&three, 2, true}, {&three, 3, false}, {&three, 4, false},
        {&three, -1, true}, {&none, 0, false}, {&none, -1, true},
    };
    for (const Case& c : cases) {
        // The case is named by its printer count and index, since the cases have no names.
        SCOPED_TRACE(std::to_string(c.printers->deviceNames().size()) + " printers, index " +
                     std::to_string(c.index));
        EXPECT_EQ(StampanteValida(*c.printers, c.index), c.valid);
    }
}

}  // namespace
}  // namespace kvr
