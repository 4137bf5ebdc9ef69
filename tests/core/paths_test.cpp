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
// and for one installed beside a share folder ("<root>/usr/bin" + "../share/kvr220").
struct LocateCase {
    const char* name;
    bool installed;
    const char* folderOption;  // relative to the working folder, or empty
    // Where the data go: "exe" (beside the program), "xdg" (the user's data folder) or
    // "option" (the folder given).
    const char* data;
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

    QTemporaryDir root_;
    QByteArray savedHome_;
    QString savedCwd_;
};

TEST_P(LocateCases, KeepsTheDataBesideAPortableProgramAndApartFromAnInstalledOne) {
    const LocateCase& c = GetParam();
    if (c.installed) QDir(root_.path()).mkpath(QStringLiteral("usr/share/kvr220/Archivi"));
    const QString exe = at(QStringLiteral("usr/bin"));
    const AppPaths paths =
        AppPaths::locate(exe, QString::fromUtf8(c.folderOption), QStringLiteral("../share/kvr220"));

    const QString data = QString::fromUtf8(c.data);
    const QString expected = data == u"exe"   ? exe
                             : data == u"xdg" ? at(QStringLiteral("home/.local/share/kvr220"))
                                              : at(QString::fromUtf8(c.folderOption));
    EXPECT_EQ(paths.programDir(), expected);
    const QString installed = c.installed ? at(QStringLiteral("usr/share/kvr220")) : exe;
    EXPECT_EQ(paths.installedDir(), installed);
    EXPECT_EQ(paths.separate(), expected != installed);
    EXPECT_EQ(paths.installed(u"\\archivi"),
              installed + (c.installed ? QStringLiteral("/Archivi") : QStringLiteral("/archivi")));
}

INSTANTIATE_TEST_SUITE_P(
    All, LocateCases,
    ::testing::Values(LocateCase{"Portable", false, "", "exe"},
                      // Even where the user could write beside it (here, or as root).
                      LocateCase{"Installed", true, "", "xdg"},
                      LocateCase{"InstalledWithFolder", true, "site/kvr", "option"},
                      LocateCase{"PortableWithFolder", false, "site/kvr", "option"}),
    [](const auto& info) { return std::string(info.param.name); });

// A portable copy in a folder the user may not write (a read-only share) keeps its data in the
// user's data folder, and reads what it came with from its own folder.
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

}  // namespace kvr
