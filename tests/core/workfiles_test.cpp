// Work files: a name of its own for each (the computer, the process and a serial number in it),
// and what a start removes - the work files of processes of this computer that no longer run,
// and those of earlier versions only when the program holds the folder - never a live one's.

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include "operations/avvio.h"
#include "base/lingua.h"
#include "base/portlock.h"
#include "base/workfiles.h"
#include "support/support.h"

namespace kvr {
namespace {

constexpr WorkFileKind kKinds[] = {WorkFileKind::RegistryCopy, WorkFileKind::SearchResult,
                                   WorkFileKind::SearchUsers, WorkFileKind::TodayUsers,
                                   WorkFileKind::PrintUsers};

// The id of a process that has run and ended.
qint64 endedPid() {
    QProcess p;
    p.start(QStringLiteral("true"), {});
    EXPECT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    EXPECT_TRUE(p.waitForFinished());
    return pid;
}

TEST(WorkFiles, EveryWorkFileHasANameOfItsOwnThatSaysWhoseItIs) {
    test::coreApplication();
    test::TempProgramDir dir;
    EXPECT_EQ(dir.paths().workFileOwner(), QCoreApplication::applicationPid());
    AppPaths secondProgram = dir.paths();
    secondProgram.setWorkFileOwner(dir.paths().workFileOwner() + 1);
    QSet<QString> names;
    for (const WorkFileKind kind : kKinds) {
        for (const AppPaths& owner : {dir.paths(), secondProgram}) {
            for (int window = 0; window < 2; ++window) {
                const QString path = newWorkFile(owner, kind);
                names.insert(path);
                EXPECT_EQ(QFileInfo(path).absolutePath(), dir.path(kArchivi));
                EXPECT_FALSE(QFileInfo::exists(path));
                const std::optional<WorkFileName> w = parseWorkFileName(QFileInfo(path).fileName());
                ASSERT_TRUE(w) << path.toStdString();
                EXPECT_EQ(w->kind, kind);
                EXPECT_EQ(w->computer, workFileComputer());
                EXPECT_EQ(w->pid, owner.workFileOwner());
                EXPECT_FALSE(w->earlier);
            }
        }
    }
    EXPECT_EQ(names.size(), 5 * 2 * 2);
}

TEST(WorkFiles, NamesAreKnownByTheirForm) {
    using K = WorkFileKind;
    const struct {
        const char* name;
        std::optional<WorkFileName> expected;
    } cases[] = {
        {"Anatmp-officepc-4711-3.$$$", WorkFileName{K::RegistryCopy, "officepc", 4711, false}},
        {"EVENTITMP-OfficePC-4711-1.$$$", WorkFileName{K::SearchResult, "officepc", 4711, false}},
        {"AnaCon-pc-12-1.kvr-journal", WorkFileName{K::SearchUsers, "pc", 12, false}},
        {"AnaCon2-1234-12-1.kvr", WorkFileName{K::TodayUsers, "1234", 12, false}},
        {"AnaPrn-pc-12-7.kvr", WorkFileName{K::PrintUsers, "pc", 12, false}},
        // Earlier versions': one name for every program, or kvr220-cli's by process alone.
        {"Anatmp.$$$", WorkFileName{K::RegistryCopy, "", 0, true}},
        {"AnaCon2.kvr", WorkFileName{K::TodayUsers, "", 0, true}},
        {"Eventitmp-4711.$$$", WorkFileName{K::SearchResult, "", 4711, true}},
        {"AnaCon-4711.kvr", WorkFileName{K::SearchUsers, "", 4711, true}},
        // Files of the folder that are no work files.
        {"Eventitmp.kvr", std::nullopt},  // the template of the result
        {"Anagrafico.kvr", std::nullopt},
        {"Eventi_05-12-2026.kvr", std::nullopt},
        {"kvr220.lock", std::nullopt},
        {"Anatmp.kvr", std::nullopt},  // a kind with another kind's suffix
        {"AnaCon-pc.kvr", std::nullopt},
        {"Anatmp-pc-1.$$$", std::nullopt},
        {"AnaCon-pc-12-1.kvr.bak", std::nullopt},
        {"Eventitmp-pc-12-1.$$$x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WorkFileName> w = parseWorkFileName(QString::fromLatin1(c.name));
        ASSERT_EQ(bool(w), bool(c.expected));
        if (!w) continue;
        EXPECT_EQ(w->kind, c.expected->kind);
        EXPECT_EQ(w->computer, c.expected->computer);
        EXPECT_EQ(w->pid, c.expected->pid);
        EXPECT_EQ(w->earlier, c.expected->earlier);
    }
}

TEST(WorkFiles, WhetherAProcessRuns) {
    test::coreApplication();
    EXPECT_TRUE(processRunning(QCoreApplication::applicationPid()));
    EXPECT_TRUE(processRunning(1));  // init, another user's: it runs all the same
    EXPECT_FALSE(processRunning(endedPid()));
    EXPECT_FALSE(processRunning(0));
    EXPECT_FALSE(processRunning(-4711));
}

// The start of either program (the start routine) removes what processes of this computer that
// are gone left behind; the lock of the folder lets it remove earlier versions' work files too.
TEST(WorkFiles, AStartRemovesTheLeftoversOfProcessesThatAreGone) {
    test::coreApplication();
    test::TempProgramDir dir;
    const qint64 ended = endedPid();
    AppPaths gone = dir.paths();
    gone.setWorkFileOwner(ended);
    AppPaths running = dir.paths();
    running.setWorkFileOwner(1);
    const auto make = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write("work") == 4);
        return QFileInfo(path).fileName();
    };
    const auto inArchivi = [&](const QString& name) {
        return make(dir.path(kArchivi) + u'/' + name);
    };
    // Gone: removed at any start.
    const QString leftResult = make(newWorkFile(gone, WorkFileKind::SearchResult));
    const QString leftCopy = make(newWorkFile(gone, WorkFileKind::RegistryCopy));
    const QString leftJournal = inArchivi(leftCopy + QStringLiteral("-journal"));
    // Running: this process's and another user's; and one of another computer, whose processes
    // cannot be looked at from here (a shared folder).
    const QString mine = make(newWorkFile(dir.paths(), WorkFileKind::SearchUsers));
    const QString theirs = make(newWorkFile(running, WorkFileKind::RegistryCopy));
    const QString otherComputer =
        inArchivi(QStringLiteral("Anatmp-%1x-%2-1.$$$").arg(workFileComputer()).arg(ended));
    // Earlier versions': removed only by the holder of the folder, and never a live one's.
    const QString earlierShared = inArchivi(QStringLiteral("Anatmp.$$$"));
    const QString earlierSnapshot = inArchivi(QStringLiteral("AnaCon.kvr"));
    const QString earlierGone = inArchivi(QStringLiteral("Eventitmp-%1.$$$").arg(ended));
    const QString earlierRunning = inArchivi(QStringLiteral("Eventitmp-1.$$$"));
    const QString notAWorkFile = inArchivi(QStringLiteral("Eventitmp.tmp"));
    ASSERT_EQ(dir.workFiles().size(), 10);

    const auto sorted = [](QStringList names) {
        names.sort();
        return names;
    };
    ProgramState stato;
    ASSERT_TRUE(Avvio(dir.paths(), kItaliano, Lingua(), stato));
    const QStringList afterStart = sorted(
        {mine, theirs, otherComputer, earlierShared, earlierSnapshot, earlierGone, earlierRunning});
    EXPECT_EQ(dir.workFiles(), afterStart);

    {
        // Another program holds the folder: it may be an earlier version using those files.
        PortLock holder(dir.paths());
        ASSERT_TRUE(holder.take());
        PortLock second(dir.paths());
        takePortLock(second, stato);
        ASSERT_FALSE(stato.portUnavailable.isEmpty());
        EXPECT_EQ(dir.workFiles(), afterStart);
    }
    PortLock lock(dir.paths());
    takePortLock(lock, stato);
    ASSERT_TRUE(stato.portUnavailable.isEmpty());
    EXPECT_EQ(dir.workFiles(), sorted({mine, theirs, otherComputer, earlierRunning}));
    EXPECT_TRUE(QFile::exists(dir.path(kArchivi) + u'/' + notAWorkFile));
}

}  // namespace
}  // namespace kvr
