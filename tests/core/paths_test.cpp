#include <QDir>
#include <gtest/gtest.h>

#include "support/support.h"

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

}  // namespace kvr
