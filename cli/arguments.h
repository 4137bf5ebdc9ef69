#pragma once
// The command line of kvr220-cli: its commands, their options, and the help made from them.
//
//   kvr220-cli [--folder DIR] [--trace FILE] COMMAND [options]
//
// A command is one word or two ("download", "users pull"); options start with "--" and come
// anywhere after the program's name, a value in the next argument or after "=" (only after "="
// for an option whose value may be left out). Each command
// accepts the common options and its own; anything else is bad usage. The unit's password is
// never an option: a command line shows in the process list.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "events/eventsearch.h"

namespace kvr::cli {

// What the program returns, for scripts. A run stopped by a signal returns kStoppedBySignal plus
// the signal's number, as a shell reports a program the signal ended: 143 for SIGTERM, 130 for
// SIGINT (Ctrl+C), 129 for SIGHUP. kNothingFound: a report found no event, and wrote no file.
enum Exit {
    kDone = 0,
    kFailed = 1,
    kBadUsage = 2,
    kNoAnswer = 3,
    kNothingFound = 4,
    kStoppedBySignal = 128
};

enum class Command {
    Capture,
    Download,
    Gaps,
    Search,
    Report,
    UsersPull,
    UsersList,
    ClockSet,
    Detect,
    Status,
    StoreInit,
    Sync,
};

struct OptionDef {
    const char* name;       // "--from"
    const char* valueName;  // "DD/MM/YYYY"; null for an option without a value
    QString (*help)();      // its line in the help, in the program's language
    // The value may be left out; given, it follows "=" ("--mqtt-discovery=PREFIX"), as with
    // GNU's long options, so that the next argument is never taken for it.
    bool optionalValue = false;
};

struct CommandDef {
    Command command;
    const char* words;  // "users pull"
    QString (*summary)();
    std::vector<OptionDef> options;
    // Talks to the unit or writes day files: takes the lock of the port and the day files.
    bool usesPort;
    // Needs the unit's password.
    bool needsPassword;
    // The command's own meaning of the exit codes, for its help; null: the program's.
    QString (*exitCodes)() = nullptr;
};

// Every command, in the order the help lists them.
const std::vector<CommandDef>& commands();
// The options every command accepts.
const std::vector<OptionDef>& commonOptions();

struct Invocation {
    const CommandDef* def = nullptr;  // null when only the program's help was asked for
    bool help = false;
    QHash<QString, QString> options;  // "--from" -> "01/05/2026"; "" for one without a value

    bool has(const char* option) const { return options.contains(QLatin1String(option)); }
    QString value(const char* option) const { return options.value(QLatin1String(option)); }
};

// Reads the arguments after the program's name. Nothing, with `error` in the program's
// language, when they are bad usage.
std::optional<Invocation> parse(const QStringList& args, QString& error);

// The help of the program (def null) or of one command.
QString helpText(const CommandDef* def);

// "DD/MM/YYYY" of a real day; nothing otherwise.
std::optional<QDate> parseDate(const QString& text);

// The filter of --users and --channels: "all", "enabled", "disabled"; nothing otherwise.
std::optional<FiltroAbilitazione> filterOf(const QString& text);

}  // namespace kvr::cli
