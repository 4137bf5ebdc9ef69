#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/support.h"
#include "support/unprivileged.h"

namespace kvr {

// Names written in one spelling must reach the entry that exists in another.
TEST(AppPathsTest, MatchesExistingNamesWithoutRegardToCase) {
    test::TempProgramDir dir;
    QDir(dir.paths().programDir()).mkpath(QStringLiteral("Archivi/Backup"));
    const AppPaths paths = dir.paths();
    EXPECT_EQ(paths.path(u"\\Archivi\\BackUp\\AnaBack.kvr"),
              paths.programDir() + QStringLiteral("/Archivi/Backup/AnaBack.kvr"));
    EXPECT_EQ(paths.path(u"\\ARCHIVI"), paths.programDir() + QStringLiteral("/Archivi"));
    EXPECT_TRUE(paths.exists(u"\\archivi\\backup"));
    EXPECT_FALSE(paths.exists(u"\\Archivi\\Nothing.kvr"));
}

// Where the data live, for a program in a folder of its own (a portable copy, the build folder)
// and for one installed beside a share folder ("<root>/usr/bin" + "../share/kvr220"); and whether
// a folder that holds data but cannot be written is opened for consultation, in place.
struct LocateCase {
    const char* name;
    bool installed;
    const char* folderOption;  // relative to the working folder, or empty
    // What the folder the program looks at first holds (the option's, else the user's data
    // folder for an installed program, else the program's own): "" nothing, "settings" (and an
    // empty data folder), "day" (a day file only) or "templates" (the empty templates a
    // portable copy comes with).
    const char* holds;
    // What the write probe refuses: "" nothing, "all" every folder, "data" the data folder.
    const char* unwritable;
    // Where the data go: "exe" (beside the program), "xdg" (the user's data folder) or
    // "option" (the folder given).
    const char* data;
    bool consulted;
};

class LocateCases : public ::testing::TestWithParam<LocateCase> {
  protected:
    LocateCases() {
        QDir(root_.path()).mkpath(QStringLiteral("usr/bin"));
        QDir(root_.path()).mkpath(QStringLiteral("home/.local/share"));
        savedHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME",
                (root_.path() + QStringLiteral("/home/.local/share")).toLocal8Bit());
        savedCwd_ = QDir::currentPath();
        QDir::setCurrent(root_.path());
    }
    ~LocateCases() override {
        QDir::setCurrent(savedCwd_);
        if (savedHome_.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedHome_);
    }
    QString at(const QString& relative) const { return root_.path() + u'/' + relative; }
    static void put(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir root_;
    QByteArray savedHome_;
    QString savedCwd_;
};

TEST_P(LocateCases, KeepsTheDataBesideAPortableProgramAndApartFromAnInstalledOne) {
    const LocateCase& c = GetParam();
    if (c.installed) QDir(root_.path()).mkpath(QStringLiteral("usr/share/kvr220/Archivi"));
    const QString exe = at(QStringLiteral("usr/bin"));
    const QString option = QString::fromUtf8(c.folderOption);
    const QString first = !option.isEmpty() ? at(option)
                          : c.installed     ? at(QStringLiteral("home/.local/share/kvr220"))
                                            : exe;
    const QString holds = QString::fromUtf8(c.holds);
    if (holds == u"settings") {
        put(first + QStringLiteral("/Impost.stp"));
        QDir().mkpath(first + QStringLiteral("/Archivi"));
    }
    if (holds == u"day") put(first + QStringLiteral("/archivi/EVENTI_01-03-2026.KVR"));
    if (holds == u"templates")
        for (const char* t : {"Eventiorg.kvr", "Eventitmp.kvr", "AnagraficoOrg.kvr"})
            put(first + QStringLiteral("/Archivi/") + QLatin1String(t));
    QStringList asked;
    const WriteProbe probe = [&](const QString& folder) {
        asked << folder;
        const QString refused = QString::fromUtf8(c.unwritable);
        return !(refused == u"all" ||
                 (refused == u"data" && QFileInfo(folder).fileName().toLower() == u"archivi"));
    };
    const AppPaths paths = AppPaths::locate(exe, option, QStringLiteral("../share/kvr220"), probe);

    const QString data = QString::fromUtf8(c.data);
    const QString expected = data == u"exe"   ? exe
                             : data == u"xdg" ? at(QStringLiteral("home/.local/share/kvr220"))
                                              : at(option);
    EXPECT_EQ(paths.programDir(), expected) << asked.join(u' ').toStdString();
    const QString installed = c.installed ? at(QStringLiteral("usr/share/kvr220")) : exe;
    EXPECT_EQ(paths.installedDir(), installed);
    EXPECT_EQ(paths.separate(), expected != installed);
    const bool archiviThere = QFileInfo::exists(installed + QStringLiteral("/Archivi"));
    EXPECT_EQ(paths.installed(u"\\archivi"),
              installed + (archiviThere ? QStringLiteral("/Archivi") : QStringLiteral("/archivi")));
    // The work files go to the user's own folder only in consultation, never into the data.
    EXPECT_EQ(paths.consultation(), c.consulted);
    EXPECT_EQ(paths.workFolder(),
              c.consulted ? AppPaths::userWorkFolder() : paths.path(u"\\Archivi"));
}

INSTANTIATE_TEST_SUITE_P(
    All, LocateCases,
    ::testing::Values(
        LocateCase{"Portable", false, "", "", "", "exe", false},
        // Even where the user could write beside it (here, or as root).
        LocateCase{"Installed", true, "", "", "", "xdg", false},
        LocateCase{"InstalledWithFolder", true, "site/kvr", "", "", "option", false},
        LocateCase{"PortableWithFolder", false, "site/kvr", "", "", "option", false},
        LocateCase{"PortableWithData", false, "", "settings", "", "exe", false},
        // An archive copied to a read-only share or disc is consulted where it is, whichever
        // of its files are there.
        LocateCase{"ReadOnlyPortableWithSettings", false, "", "settings", "all", "exe", true},
        LocateCase{"ReadOnlyPortableWithOnlyDayFiles", false, "", "day", "all", "exe", true},
        LocateCase{"PortableWithReadOnlyDataFolder", false, "", "settings", "data", "exe", true},
        // The templates a read-only copy of the program came with are no data of its own.
        LocateCase{"ReadOnlyPortableWithTemplates", false, "", "templates", "all", "xdg", false},
        LocateCase{"ReadOnlyFolderWithData", false, "site/kvr", "day", "all", "option", true},
        // Nothing to consult: the start says that the data folder cannot be made.
        LocateCase{"ReadOnlyEmptyFolder", false, "site/kvr", "", "all", "option", false},
        LocateCase{"InstalledWithReadOnlyUserFolder", true, "", "settings", "all", "xdg", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The user's work folder: the runtime folder when the session has one that can be written, else
// the cache folder.
TEST(AppPathsTest, WorkFilesOfAConsultedFolderGoToTheRuntimeOrTheCacheFolder) {
    QTemporaryDir root;
    const QString runtime = root.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", (root.path() + QStringLiteral("/cache")).toLocal8Bit());
    const struct {
        const char* name;
        QString runtime;
        QString expected;
    } cases[] = {
        {"runtime folder", runtime, runtime + QStringLiteral("/kvr220")},
        {"none", QString(), root.path() + QStringLiteral("/cache/kvr220")},
        {"one that is missing", root.path() + QStringLiteral("/gone"),
         root.path() + QStringLiteral("/cache/kvr220")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime.toLocal8Bit());
        EXPECT_EQ(AppPaths::userWorkFolder(), c.expected);
    }
    for (const auto& [name, saved] : {std::pair{"XDG_RUNTIME_DIR", savedRuntime},
                                      std::pair{"XDG_CACHE_HOME", savedCache}}) {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

// A portable copy that holds no data, in a folder the user may not write (a read-only share),
// keeps its data in the user's data folder, and reads what it came with from its own folder.
TEST(AppPathsTest, AReadOnlyPortableCopyKeepsItsDataInTheUsersFolder) {
    QTemporaryDir root;
    const QString exe = root.path() + QStringLiteral("/bin");
    QDir().mkpath(exe);
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(root.path(), open);
    QFile::setPermissions(exe, open);  // nobody may write there but the superuser
    EXPECT_TRUE(test::asUnprivilegedUser([&] {
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        const AppPaths paths = AppPaths::locate(exe, {}, QStringLiteral("../share/kvr220"));
        return paths.programDir() == root.path() + QStringLiteral("/kvr220") &&
               paths.installedDir() == exe;
    }));
    QFile::setPermissions(exe, open | QFile::WriteOwner);
    QFile::setPermissions(root.path(), open | QFile::WriteOwner);
}

// The probe the program uses asks the file system itself, and leaves nothing behind; with it, a
// read-only copy of a folder that holds data is consulted where it is.
TEST(AppPathsTest, AFolderThatCannotBeWrittenIsToldByTryingAndItsDataAreConsulted) {
    QTemporaryDir root;
    const QString exe = root.path() + QStringLiteral("/bin");
    QDir().mkpath(exe + QStringLiteral("/Archivi"));
    QFile settings(exe + QStringLiteral("/Impost.stp"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly) && settings.write("LINGUA=1\r\n") > 0);
    settings.close();
    const auto open = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    const auto readable = QFile::ReadOwner | QFile::ReadOther;
    const QString before = QDir(exe).entryList(QDir::AllEntries | QDir::Hidden).join(u' ');
    EXPECT_TRUE(canWriteIn(exe));  // as whoever runs the tests, who owns it
    QFile::setPermissions(settings.fileName(), readable);
    for (const QString& folder : {exe + QStringLiteral("/Archivi"), exe, root.path()})
        QFile::setPermissions(folder, open);
    EXPECT_TRUE(test::asUnprivilegedUser([&] {
        qputenv("XDG_DATA_HOME", root.path().toLocal8Bit());
        const AppPaths paths = AppPaths::locate(exe, {}, QStringLiteral("../share/kvr220"));
        return !canWriteIn(exe) && !canWriteIn(exe + QStringLiteral("/Archivi")) &&
               !canWriteIn(root.path() + QStringLiteral("/missing")) &&
               paths.programDir() == exe && paths.consultation();
    }));
    for (const QString& folder : {root.path(), exe, exe + QStringLiteral("/Archivi")})
        QFile::setPermissions(folder, open | QFile::WriteOwner);
    EXPECT_EQ(QDir(exe).entryList(QDir::AllEntries | QDir::Hidden).join(u' '), before);
}

}  // namespace kvr
