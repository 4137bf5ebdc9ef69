// The export of the search result, read back by an independent reader (openpyxl for the
// workbook, Python's csv module for the CSV file): every cell as stored, the sheet's name and
// headings in the current language, the bold first row; and the old file kept whole whenever
// an export fails or is stopped.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "base/lingua.h"
#include "base/workfiles.h"
#include "db/database.h"
#include "events/eventexport.h"
#include "events/searchresult.h"
#include "support/support.h"

static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace kvr {
namespace {

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

// Result rows with what a reader could get wrong: a number with leading zeros, a quote, a
// comma, a double quote, accents, a flag that is one space, empty channel fields.
const QList<QStringList> kRows = {
    {"0007", "D'Angelo", "Mario", " ", "B", "X", "29/02/2004", "06:00:00"},
    {"0042", "", "", " ", "C", " ", "29/02/2004", "23:00:00"},
    {"0009", "Müller, Jr", "Zoë \"Z\"", "X", "", "", "01/03/2004", "12:00:00"},
    {"1234", " lead", "trail ", " ", "A", " ", "01/03/2004", "00:00:00"},
};

// Reads a workbook or a CSV file with Debian's Python and prints what it found as JSON.
const char* kReader = R"py(
import csv, json, sys
path = sys.argv[1]
if path.endswith('.csv'):
    with open(path, newline='', encoding='utf-8') as f:
        print(json.dumps({'rows': list(csv.reader(f))}))
else:
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheet = book.worksheets[0]
    rows, types, bold = [], [], []
    for row in sheet.iter_rows(min_row=1, max_row=sheet.max_row, max_col=8):
        rows.append(['' if c.value is None else c.value for c in row])
        types.append([c.data_type for c in row if c.value is not None])
        bold.append([bool(c.font.b) for c in row if c.value is not None])
    print(json.dumps({'sheets': book.sheetnames, 'rows': rows, 'types': types, 'bold': bold}))
)py";

// Runs the reader script with python3 -c, passing the file as sys.argv[1], and waits at most 60
// seconds. On a timeout or a non-zero exit it records a non-fatal failure with the script's stderr
// and returns an empty object. Later lookups then give empty arrays, so the size checks fail
// instead of the test crashing.
QJsonObject readBack(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kReader), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "reader failed (scripts/setup.sh installs python3-openpyxl): "
                      << python.readAllStandardError().toStdString();
        return {};
    }
    // If the output is not valid JSON, fromJson gives a null document and object() is empty, which
    // leads to the same size failures as a reader error.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// QJsonValue::toString returns an empty string for a non-string value. So a cell that openpyxl
// read back as a number (for example 7 for "0007") becomes "" here and fails the row comparison.
QList<QStringList> texts(const QJsonArray& rows) {
    QList<QStringList> list;
    for (const QJsonValue& row : rows) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray()) cells << cell.toString();
        list << cells;
    }
    return list;
}

// Each test gets its own program folder holding a fresh search-result file filled with kRows, and
// a separate empty folder for the exported files.
class EventExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Italian is loaded before the rows are written and the export runs, so every test starts
        // in the same language whatever an earlier test left loaded.
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(resetResultFile(dir.paths(), testKey(), result));
        Status s;
        auto db = Database::OpenDatabase(result, testKey(), &s);
        ASSERT_TRUE(db);
        // The rows are inserted in kRows order, and the tests compare the exported rows with kRows
        // index by index.
        for (const QStringList& r : kRows)
            ASSERT_TRUE(db->Execute({QStringLiteral("INSERT INTO Eventi (NumUte, Cognome, Nome, "
                                                    "AbUte, Canale, AbCh, Data, Ora) VALUES "
                                                    "(?, ?, ?, ?, ?, ?, ?, ?)"),
                                     r}));
    }
    // The first test switches language, and this keeps that switch from reaching the next test.
    void TearDown() override { Lingua().CaricaLingua(kItaliano); }

    // The sheet name and headings are computed at each call, so they follow whichever language is
    // loaded at that moment. The default callbacks report no progress and never ask to stop.
    Status exportTo(const QString& target, FormatoEsportazione format,
                    const ExportCallbacks& callbacks = {}) {
        return exportResult(result, testKey(), target, format, {L(u"Eventi"), resultHeadings()},
                            callbacks);
    }
    QString out(const char* name) const {
        return QDir(outDir.path()).filePath(QString::fromUtf8(name));
    }
    // Hidden files are listed too, so a leftover dot-named temporary file would make the
    // comparison fail.
    QStringList filesOut() const {
        return QDir(outDir.path()).entryList(QDir::Files | QDir::Hidden);
    }

    test::TempProgramDir dir;
    // Members are initialised in declaration order, so dir exists before newWorkFile uses its
    // paths.
    const QString result = newWorkFile(dir.paths(), WorkFileKind::SearchResult);
    QTemporaryDir outDir;
};

TEST_F(EventExportTest, TheWorkbookHoldsEveryValueAsTextUnderBoldHeadingsInTheLanguage) {
    const struct {
        int lingua;
        QString sheet;
        QStringList headings;
    } cases[] = {
        {kItaliano,
         QStringLiteral("Eventi"),
         {"Numero Utente", "Cognome Utente", "Nome Utente", "Disabilitato", "CH", "CH Disabilitato",
          "Data", "Ora"}},
        {kInglese,
         QStringLiteral("Events"),
         {"User Number", "User Surname", "User Name", "Disabled", "CH", "CH Disabled", "Date",
          "Time"}},
        {kFrancese, QStringLiteral("Évènements"), {}},
    };
    // The French case gives no heading list; its expected headings are whatever resultHeadings()
    // returns with French loaded.
    for (const auto& t : cases) {
        SCOPED_TRACE(t.lingua);
        Lingua().CaricaLingua(t.lingua);
        // Every language writes to the same path, so each export replaces the previous workbook.
        const QString path = out("events.xlsx");
        ASSERT_TRUE(exportTo(path, FormatoEsportazione::Xlsx));
        const QJsonObject book = readBack(path);
        EXPECT_EQ(book[u"sheets"].toArray(), QJsonArray({t.sheet}));
        const QList<QStringList> rows = texts(book[u"rows"].toArray());
        // One heading row plus the four data rows: five rows expected.
        ASSERT_EQ(rows.size(), kRows.size() + 1);
        EXPECT_EQ(rows[0], t.headings.isEmpty() ? resultHeadings() : t.headings);
        // "row r + 2" is the spreadsheet row number: headings are row 1, so kRows[0] is row 2.
        for (int r = 0; r < kRows.size(); ++r) EXPECT_EQ(rows[r + 1], kRows[r]) << "row " << r + 2;
        // Every cell is a text ("0007" is not the number 7); only the headings are bold.
        for (const QJsonValue& row : book[u"types"].toArray())
            for (const QJsonValue& type : row.toArray()) EXPECT_EQ(type.toString(), "s");
        // The reader lists boldness only for non-empty cells. Row 1 is kRows[0], and all eight of
        // its values are non-empty (the flag is one space), so it yields exactly eight entries.
        const QJsonArray bold = book[u"bold"].toArray();
        EXPECT_EQ(bold[0].toArray(), QJsonArray({true, true, true, true, true, true, true, true}));
        EXPECT_EQ(bold[1].toArray(),
                  QJsonArray({false, false, false, false, false, false, false, false}));
    }
    // Only the final workbook remains; no temporary file from the three exports is left in the
    // folder.
    EXPECT_EQ(filesOut(), QStringList({QStringLiteral("events.xlsx")}));
}

TEST_F(EventExportTest, TheCsvFileHoldsTheHeadingsAndEveryValueQuotedWhereNeeded) {
    const QString path = out("events.csv");
    ASSERT_TRUE(exportTo(path, FormatoEsportazione::Csv));
    const QList<QStringList> rows = texts(readBack(path)[u"rows"].toArray());
    ASSERT_EQ(rows.size(), kRows.size() + 1);
    EXPECT_EQ(rows[0], resultHeadings());
    for (int r = 0; r < kRows.size(); ++r) EXPECT_EQ(rows[r + 1], kRows[r]) << "row " << r + 2;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each record ends in CRLF, so splitting on '\n' leaves '\r' at the end of each line. lines[1]
    // is kRows[0] and lines[3] is kRows[2].
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The one-space flag is quoted, but D'Angelo is not; a single quote needs no quoting in CSV.
    EXPECT_EQ(lines[1], QByteArray("0007,D'Angelo,Mario,\" \",B,X,29/02/2004,06:00:00\r"));
    // The field with a comma is quoted, and the inner double quotes are doubled. The empty channel
    // fields are written as nothing between commas.
    EXPECT_EQ(lines[3],
              QByteArray("0009,\"Müller, Jr\",\"Zoë \"\"Z\"\"\",X,,,01/03/2004,12:00:00\r"));
}

TEST_F(EventExportTest, AFailedOrStoppedExportLeavesTheOldFileAsItWas) {
    const QByteArray old = "the old file, which must survive";
    const struct {
        const char* what;
        const char* name;  // in the output folder
        std::function<void(const QString& target)> prepare;
        bool stop;
        Code code;
    } cases[] = {
        {"folder that does not exist", "missing/events", {}, false, Code::File},
        {"folder that is a file", "plain/events",
         [&](const QString& target) {
             // Creates a plain file named "plain" where the target's folder should be, so the
             // target's parent is not a directory.
             QFile f(QFileInfo(target).path());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, Code::File},
        {"read-only file", "events",
         [&](const QString& target) {
             // The target already holds the old content at this point; it is made read-only for
             // owner and group.
             ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
         },
         false, Code::File},
        {"stopped", "events", {}, true, Code::Cancelled},
    };
    for (const auto& t : cases) {
        for (const FormatoEsportazione format :
             {FormatoEsportazione::Xlsx, FormatoEsportazione::Csv}) {
            SCOPED_TRACE(std::string(t.what) +
                         (format == FormatoEsportazione::Xlsx ? " xlsx" : " csv"));
            // A new folder for each case and format, so no run sees files left by another.
            QTemporaryDir folder;
            const QString target = QDir(folder.path()).filePath(QString::fromUtf8(t.name)) +
                                   (format == FormatoEsportazione::Xlsx ? ".xlsx" : ".csv");
            // This write fails when the target's folder is missing, including "plain/events",
            // whose "plain" is created only later by prepare. Those two cases start with no old
            // file.
            QFile existing(target);
            if (existing.open(QIODevice::WriteOnly)) {
                existing.write(old);
                existing.close();
            }
            if (t.prepare) t.prepare(target);
            // The listing is taken after prepare, so the file "plain" counts as already present.
            const QStringList before =
                QDir(folder.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            // The second callback is the stop request; in the "stopped" case it asks to stop every
            // time it is polled.
            const Status s = exportTo(target, format, {{}, [&] { return t.stop; }});
            EXPECT_EQ(s.code(), t.code) << s.detail().toStdString();
            // A file error must name the target it was writing and carry a non-empty explanation.
            if (t.code == Code::File) {
                EXPECT_EQ(s.file(), target);
                EXPECT_FALSE(s.detail().isEmpty());
            }
            QFile kept(target);
            // The old content is checked only where it exists, that is the read-only and stopped
            // cases.
            if (kept.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(kept.readAll(), old);
            }
            // No half-written file is left beside it.
            EXPECT_EQ(QDir(folder.path())
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                      before);
        }
    }
}

TEST_F(EventExportTest, TheFileGetsThePermissionsOfANewFileOrOfTheOneItReplaces) {
    // The permissions of a file this process has just created serve as the expected mode for a
    // newly exported file.
    QFile plain(out("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    const QFile::Permissions fresh = plain.permissions();
    // Group write is included so this mode can differ from the one a new file would get under a
    // umask that strips group write.
    const QFile::Permissions shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                      QFile::WriteGroup | QFile::ReadUser | QFile::WriteUser;
    for (const FormatoEsportazione format : {FormatoEsportazione::Xlsx, FormatoEsportazione::Csv}) {
        const QString created = out(format == FormatoEsportazione::Xlsx ? "new.xlsx" : "new.csv");
        ASSERT_TRUE(exportTo(created, format));
        EXPECT_EQ(QFile::permissions(created), fresh);
        const QString replaced = out(format == FormatoEsportazione::Xlsx ? "old.xlsx" : "old.csv");
        // An empty old file is created and given the shared mode before the export replaces it.
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();
        ASSERT_TRUE(QFile::setPermissions(replaced, shared));
        ASSERT_TRUE(exportTo(replaced, format));
        EXPECT_EQ(QFile::permissions(replaced), shared);
    }
}

// The progress callback receives rows written and the total; the stop callback is left empty.
TEST_F(EventExportTest, ProgressCountsTheRowsWritten) {
    QList<qint64> seen;
    ASSERT_TRUE(exportTo(out("events.xlsx"), FormatoEsportazione::Xlsx,
                         {[&](qint64 written, qint64 total) {
                              EXPECT_EQ(total, kRows.size());
                              seen << written;
                          },
                          {}}));
    // For this four-row result there are exactly two reports: 0 before any row and 4 after the
    // last.
    EXPECT_EQ(seen, QList<qint64>({0, kRows.size()}));
}

}  // namespace
}  // namespace kvr
