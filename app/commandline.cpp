/*
 * Turns the program's argument list into a CommandLine. Qt's parser reads -h/--help, -v/--version
 * and --folder with its value, and the first problem found becomes a translated error that names
 * the option or word at fault. commandLineHelp builds the matching usage text, with one aligned
 * row per option.
 */
#include "app/commandline.h"

#include <QCommandLineParser>

#include "base/lingua.h"

namespace kvr {

namespace {

// Serves both as the option's name and as the name shown for its value.
const QString kFolder = QStringLiteral("folder");

}  // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-reverse" is one of Qt's options, not -r -e -v...: a word after one dash is one option.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption folder(kFolder, QString(), kFolder);
    parser.addOptions({help, version, folder});

    CommandLine line;
    // parse fails on an unknown option or on a missing value; the checks below tell which, and
    // unknown names are tested first because they also make it fail.
    const bool parsed = parser.parse(arguments);
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    line.folder = parser.value(folder);
    QString wrong;
    if (!parser.unknownOptionNames().isEmpty())
        wrong = parser.unknownOptionNames().first();
    else if (!parsed)
        wrong = QStringLiteral("--") + kFolder;  // the only option that takes a value
    else if (!parser.positionalArguments().isEmpty())
        wrong = parser.positionalArguments().first();
    else if (parser.isSet(folder) && line.folder.isEmpty())
        wrong = QStringLiteral("--") + kFolder;
    if (!wrong.isEmpty()) line.error = L(u"Opzione non valida:") + QLatin1Char(' ') + wrong;
    return line;
}

QString commandLineHelp() {
    // A negative field width left-aligns the text: each option is padded to 20 columns so the
    // descriptions line up.
    const auto row = [](const QString& option, const QString& text) {
        return QStringLiteral("  %1  %2\n").arg(option, -20).arg(text);
    };
    const QString value = L(u"cartella");
    return L(u"Uso:") + QStringLiteral(" kvr220 [--folder <") + value + QStringLiteral(">]\n") +
           L(u"Visualizzatore di eventi per KVR220") + QStringLiteral("\n\n") +
           row(QStringLiteral("-h, --help"), L(u"Mostra questo aiuto ed esce.")) +
           row(QStringLiteral("-v, --version"), L(u"Mostra la versione ed esce.")) +
           row(QStringLiteral("--folder <") + value + QLatin1Char('>'),
               L(u"Tiene le impostazioni e i dati nella cartella indicata."));
}

}  // namespace kvr
