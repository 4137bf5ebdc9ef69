// The window program's command line: what each line asks for, and which lines are refused.

#include <gtest/gtest.h>

#include "app/commandline.h"
#include "base/lingua.h"

namespace kvr {
namespace {

struct LineCase {
    const char* name;
    QStringList arguments;  // after the program's name
    bool help;
    bool version;
    QString folder;
    QString wrong;  // what the error names; empty when the line is accepted
};

class CommandLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineCases, ReadsTheOptionsOrNamesWhatIsWrong) {
    Lingua().CaricaLingua(kInglese);
    const LineCase& c = GetParam();
    const CommandLine line = parseCommandLine(QStringList{QStringLiteral("kvr220")} + c.arguments);
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.folder, c.folder);
    if (c.wrong.isEmpty()) {
        EXPECT_TRUE(line.error.isEmpty()) << line.error.toStdString();
    } else {
        EXPECT_TRUE(line.error.startsWith(QStringLiteral("Invalid option:")))
            << line.error.toStdString();
        EXPECT_TRUE(line.error.contains(c.wrong)) << line.error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, CommandLineCases,
    ::testing::Values(
        LineCase{"Nothing", {}, false, false, {}, {}},
        LineCase{"Help", {"--help"}, true, false, {}, {}},
        LineCase{"ShortHelp", {"-h"}, true, false, {}, {}},
        LineCase{"Version", {"--version"}, false, true, {}, {}},
        LineCase{"ShortVersion", {"-v"}, false, true, {}, {}},
        LineCase{"Folder", {"--folder", "/srv/kvr220"}, false, false, "/srv/kvr220", {}},
        LineCase{"FolderWithEquals", {"--folder=site data"}, false, false, "site data", {}},
        LineCase{"FolderWithoutValue", {"--folder"}, false, false, {}, "--folder"},
        LineCase{"FolderEmpty", {"--folder="}, false, false, {}, "--folder"},
        LineCase{"UnknownOption", {"--colour", "red"}, false, false, {}, "colour"},
        LineCase{"StrayArgument", {"Archivi"}, false, false, {}, "Archivi"},
        // Qt's own options, seen before the application object takes them out, are no
        // bundle of one-letter options.
        LineCase{"QtOptionIsNoVersion", {"-reverse"}, false, false, {}, "reverse"},
        LineCase{"QtOptionIsNoHelp", {"-stylesheet", "x.qss"}, false, false, {}, "stylesheet"},
        // Asking for help on a wrong line still gets the help.
        LineCase{"HelpOnAWrongLine", {"--bogus", "--help"}, true, false, {}, "bogus"}),
    [](const auto& info) { return std::string(info.param.name); });

// The help names every option, in the language loaded.
TEST(CommandLineHelp, NamesEveryOptionInTheLanguageLoaded) {
    const struct {
        int lingua;
        const char* usage;
    } cases[] = {{kItaliano, "Uso:"}, {kFrancese, "Usage:"}, {kInglese, "Usage:"}};
    for (const auto& c : cases) {
        Lingua().CaricaLingua(c.lingua);
        const QString help = commandLineHelp();
        EXPECT_TRUE(help.startsWith(QString::fromUtf8(c.usage))) << help.toStdString();
        for (const char* option : {"--help", "--version", "--folder"})
            EXPECT_TRUE(help.contains(QLatin1String(option))) << help.toStdString();
    }
    Lingua().CaricaLingua(kItaliano);
}

}  // namespace
}  // namespace kvr
