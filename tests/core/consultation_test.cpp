// A folder opened for consultation (an archive on a read-only share or disc): the start routine
// and every reader the windows and kvr220-cli use work on it and leave it exactly as it was,
// with their work files in the user's own folder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "base/lingua.h"
#include "base/printers.h"
#include "base/workfiles.h"
#include "cli/program.h"
#include "db/schema.h"
#include "events/eventsearch.h"
#include "events/registrysnapshot.h"
#include "events/searchresult.h"
#include "events/todayevents.h"
#include "events/userdirectory.h"
#include "operations/avvio.h"
#include "registry/registro.h"
#include "support/eventfiles.h"
#include "support/folderstate.h"
#include "support/support.h"

namespace kvr {
namespace {

DbKey testKey() {
    return DbKey::forPassphrase(DbKey::defaultPassphrase());
}

class NoPrinters final : public PrinterList {
  public:
    QStringList deviceNames() const override { return {}; }
    QString currentDeviceName() const override { return {}; }
};

// A site's folder as the program leaves it (settings in `language`, two users, a day of events
// on 01/03/2026), without the template of the search results, which an archive copied by hand
// may well lack; and a folder of the user's for the work files.
class Consultation : public ::testing::Test {
  protected:
    void SetUp() override {
        test::coreApplication();
        Lingua().CaricaLingua(kItaliano);
        ASSERT_TRUE(test::addUser(dir.paths(), testKey(), QStringLiteral("0007"),
                                  QStringLiteral("Rossi"), QStringLiteral("Mario")));
        ASSERT_TRUE(test::addUser(dir.paths(), testKey(), QStringLiteral("0009"),
                                  QStringLiteral("Bianchi"), QString()));
        ASSERT_TRUE(test::writeDay(dir.paths(), testKey(), QStringLiteral("01/03/2026"),
                                   test::kSampleDay));
        QFile::remove(dir.path(kEventiTmp));
        QFile::remove(dir.path(kPasswordFile));
    }
    void writeSettings(int language) {
        dir.writeFile(kImpostazioni, "COM=1\r\nSETTINGS=9600,N,8,1\r\nLINGUA=" +
                                         QByteArray::number(language) +
                                         "\r\nCHECK=60\r\nNUMEVOD=25\r\nPRN=-1\r\n");
    }
    // The folder's paths, opened for consultation.
    AppPaths consulted() const {
        AppPaths paths = dir.paths();
        paths.consultOnly(workFolder());
        return paths;
    }
    QString workFolder() const { return work.path() + QStringLiteral("/kvr220"); }
    QStringList workFiles() const {
        return QDir(workFolder()).entryList(QDir::Files | QDir::Hidden);
    }
    QString root() const { return dir.paths().programDir(); }

    test::TempProgramDir dir;
    QTemporaryDir work;
};

TEST_F(Consultation, TheStartAndTheReadersLeaveTheFolderAsItWas) {
    writeSettings(1);
    const AppPaths paths = consulted();
    const QStringList before = test::folderState(root());

    ProgramState stato;
    ASSERT_TRUE(Avvio(paths, kItaliano, Lingua(), stato));
    EXPECT_TRUE(QFileInfo(workFolder()).isDir());

    // The search: its result is made from the schema in the user's folder.
    UserDirectory users(paths, stato.key());
    ASSERT_TRUE(users.open());
    SearchCriteria c;
    c.dataOrig = c.dataFine = QStringLiteral("01/03/2026");
    c.oraIn = QStringLiteral("06:00:00");
    c.oraFine = QStringLiteral("23:00:00");
    const QString result = newWorkFile(paths, WorkFileKind::SearchResult);
    EXPECT_EQ(QFileInfo(result).path(), workFolder());
    const SearchOutcome found = runSearch(paths, stato.key(), c, users, result);
    ASSERT_TRUE(found.status) << found.status.detail().toStdString();
    EXPECT_EQ(found.rows, 3);

    // The event windows' snapshots of the registry, and the user list's working copy.
    RegistrySnapshot snapshot(paths, stato.key(), WorkFileKind::TodayUsers);
    ASSERT_TRUE(snapshot.take());
    EXPECT_EQ(snapshot.names(QStringLiteral("0007")).cognome, QStringLiteral("Rossi"));
    TodayEvents today(paths, stato.key());
    EXPECT_TRUE(today.open(QStringLiteral("01-03-2026")));
    {
        Status s;
        auto working = WorkingRegistry::open(paths, stato.key(), &s);
        ASSERT_TRUE(working) << s.detail().toStdString();
        EXPECT_EQ(QFileInfo(working->file()).path(), workFolder());
        working->scarta();
    }
    // The result and the three snapshots of the registry (the search's, today's, the test's).
    EXPECT_EQ(workFiles().size(), 4) << workFiles().join(u' ').toStdString();
    users.close();
    today.close();
    snapshot.drop();
    QFile::remove(result);

    EXPECT_EQ(test::folderState(root()), before);
    EXPECT_EQ(workFiles(), QStringList());
}

// An archive without a registry: the user list shows an empty copy of its own rather than fail
// on a registry it may not make.
TEST_F(Consultation, AFolderWithoutARegistryGivesAnEmptyList) {
    QFile::remove(dir.path(kAnagrafico));
    QFile::remove(dir.path(kAnagraficoOrg));
    const AppPaths paths = consulted();
    ProgramState stato;
    ASSERT_TRUE(Avvio(paths, kItaliano, Lingua(), stato));
    const QStringList before = test::folderState(root());
    Status s;
    auto working = WorkingRegistry::open(paths, stato.key(), &s);
    ASSERT_TRUE(working) << s.detail().toStdString();
    std::vector<UserRow> rows = readUsers(working->database(), UserOrder::Number, &s);
    EXPECT_TRUE(s);
    EXPECT_TRUE(rows.empty());
    working->scarta();
    EXPECT_EQ(test::folderState(root()), before);
}

// kvr220-cli on a copy of the program whose folder cannot be written: the folder beside it is
// consulted (never the empty user's folder), in the language of its settings; whatever would
// talk to the unit or write the folder is refused, saying so.
TEST_F(Consultation, TheCommandLineConsultsTheFolderBesideIt) {
    writeSettings(2);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", work.path().toLocal8Bit());
    const NoPrinters printers;
    const WriteProbe readOnly = [](const QString&) { return false; };
    const QStringList before = test::folderState(root());
    const auto run = [&](const QStringList& args, std::string* err) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int code = cli::run(args, root(), QString(), printers, readOnly);
        *err = testing::internal::GetCapturedStderr();
        const std::string out = testing::internal::GetCapturedStdout();
        return std::pair{code, QString::fromStdString(out)};
    };

    std::string err;
    const auto [searched, rows] = run({"search", "--from", "01/03/2026", "--to", "01/03/2026"}, &err);
    EXPECT_EQ(searched, 0) << err;
    Lingua().CaricaLingua(kFrancese);
    EXPECT_TRUE(rows.startsWith(resultHeading(0) + u' ')) << rows.toStdString();
    Lingua().CaricaLingua(kItaliano);
    EXPECT_TRUE(rows.contains(QStringLiteral("Rossi"))) << rows.toStdString();
    EXPECT_EQ(rows.count(u'\n'), 6);  // the headings and the day's five events

    const auto [listed, users] = run({"users", "list"}, &err);
    EXPECT_EQ(listed, 0) << err;
    EXPECT_TRUE(users.contains(QStringLiteral("Bianchi"))) << users.toStdString();

    for (const QStringList& args :
         {QStringList{"download"}, QStringList{"detect", "--save"}, QStringList{"users", "pull"}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        qputenv("KVR220_PASSWORD", "12345678");
        const auto [code, out] = run(args, &err);
        qunsetenv("KVR220_PASSWORD");
        EXPECT_EQ(code, 1);
        Lingua().CaricaLingua(kFrancese);
        EXPECT_EQ(QString::fromStdString(err).trimmed(),
                  consultationMessage(consulted()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        Lingua().CaricaLingua(kItaliano);
    }
    EXPECT_EQ(test::folderState(root()), before);
    EXPECT_EQ(QDir(work.path() + QStringLiteral("/kvr220")).entryList(QDir::Files),
              QStringList());
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

}  // namespace
}  // namespace kvr
