#include "cli/program.h"

#include <QFile>
#include <QFileInfo>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "base/workfiles.h"
#include "central/storeconnection.h"
#include "central/storeidentity.h"
#include "cli/commands.h"
#include "cli/publishing.h"
#include "link/wiretrace.h"

namespace kvr::cli {

namespace {

// Where the unit's password comes from: never the command line, which shows in the process list.
constexpr char kPasswordVariable[] = "KVR220_PASSWORD";
constexpr int kPasswordLength = 8;

// The folder named by --folder, before the arguments are read properly: the settings in it
// choose the language every message is in, parse errors included.
QString folderOf(const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--folder") && i + 1 < args.size()) return args[i + 1];
        if (args[i].startsWith(QLatin1String("--folder="))) return args[i].mid(9);
    }
    return {};
}

// The commands that run the event search.
bool runsSearch(Command c) {
    return c == Command::Search || c == Command::Report;
}

int badUsage(const QString& error) {
    complain(error);
    complain(QStringLiteral("kvr220-cli --help"));
    return kBadUsage;
}

// The message for a whole-number option whose value is not one from `min` to `max`.
std::optional<QString> outOfRange(const Invocation& inv, const char* option, int min, int max) {
    if (!inv.has(option)) return std::nullopt;
    bool ok = false;
    const int n = inv.value(option).toInt(&ok);
    if (ok && n >= min && n <= max) return std::nullopt;
    return L(u"Valore non valido per l'opzione ") + QLatin1String(option) + QStringLiteral(": ") +
           inv.value(option);
}

// The options of the central store: an address without a password, names that can be a site's
// and a unit's, and a site or unit of a search only with the store to search.
std::optional<QString> checkStoreValues(const Invocation& inv) {
    if (!inv.def) return std::nullopt;
    const Command c = inv.def->command;
    const bool needsStore = c == Command::StoreInit || c == Command::Sync;
    // A search reads the store only when told to; the capture feeds it whenever it is set.
    const QString address =
        needsStore || c == Command::Capture ? storeAddress(inv) : inv.value("--store");
    if (inv.has("--store") || !address.isEmpty())
        if (const std::optional<QString> bad = checkStoreAddress(address)) return bad;
    if (needsStore && address.isEmpty())
        return L(
            u"Manca l'indirizzo dell'archivio centrale: --store URL o la variabile KVR220_STORE.");
    for (const char* option : {"--site", "--unit"}) {
        if (!inv.has(option)) continue;
        if (runsSearch(c) && !inv.has("--store"))
            return L(u"L'opzione %1 vale solo con --store.").arg(QLatin1String(option));
        if (const std::optional<QString> bad = checkIdentityName(inv.value(option))) return bad;
    }
    return std::nullopt;
}

// The values of the options, checked before anything is opened.
std::optional<QString> checkValues(const Invocation& inv) {
    if (const std::optional<QString> bad = checkStoreValues(inv)) return bad;
    if (inv.def && runsSearch(inv.def->command)) {
        // The search checks its criteria as its window does (checkCriteria); only what the
        // window's boxes and lists always hold is asked for here.
        for (const char* option : {"--from", "--to"})
            if (!inv.has(option)) return L(u"Manca l'opzione ") + QLatin1String(option);
        if (inv.def->command == Command::Report && inv.value("--pdf").isEmpty())
            return L(u"Manca l'opzione ") + QStringLiteral("--pdf");
        for (const char* option : {"--users", "--channels"}) {
            if (inv.has(option) && !filterOf(inv.value(option)))
                return L(u"Valore non valido per l'opzione ") + QLatin1String(option) +
                       QStringLiteral(": ") + inv.value(option);
        }
        return std::nullopt;
    }
    for (const char* option : {"--from", "--to"}) {
        if (inv.has(option) && !parseDate(inv.value(option)))
            return L(u"Formato data non corretto! (gg/mm/aaaa)") + QStringLiteral(" ") +
                   QLatin1String(option) + u' ' + inv.value(option);
    }
    if (inv.has("--from") && inv.has("--to") &&
        *parseDate(inv.value("--from")) > *parseDate(inv.value("--to")))
        return L(u"La data di partenza deve venire prima di quella di arrivo!");
    if (inv.has("--names") && inv.value("--names") != QLatin1String("keep") &&
        inv.value("--names") != QLatin1String("take"))
        return L(u"Valore non valido per l'opzione ") + QStringLiteral("--names: ") +
               inv.value("--names");
    if (const std::optional<QString> bad = checkPublishingOptions(inv)) return bad;
    if (const auto bad = outOfRange(inv, "--check-interval", 0, 86400)) return bad;
    if (const auto bad = outOfRange(inv, "--max-silence", 1, 366 * 24 * 60)) return bad;
    return std::nullopt;
}

// The unit's password from --password-file (its first line) or the environment.
int readPassword(Context& ctx) {
    const std::optional<QByteArray> password =
        readSecret(ctx.inv, "--password-file", kPasswordVariable);
    if (!password) return kFailed;
    if (password->isEmpty())
        return badUsage(L(
            u"Manca la password del KVR220: impostare la variabile d'ambiente KVR220_PASSWORD o indicare --password-file FILE."));
    if (password->size() > kPasswordLength)
        return badUsage(L(u"La password del KVR220 ha al massimo 8 caratteri."));
    ctx.password = *password;
    return kDone;
}

int dispatch(Context& ctx) {
    switch (ctx.inv.def->command) {
        case Command::Capture:
            return capture(ctx);
        case Command::Download:
            return download(ctx);
        case Command::Gaps:
            return gaps(ctx);
        case Command::Search:
            return search(ctx);
        case Command::Report:
            return report(ctx);
        case Command::UsersPull:
            return usersPull(ctx);
        case Command::UsersList:
            return usersList(ctx);
        case Command::ClockSet:
            return clockSet(ctx);
        case Command::Detect:
            return detect(ctx);
        case Command::Status:
            return status(ctx);
        case Command::StoreInit:
            return storeInit(ctx);
        case Command::Sync:
            return sync(ctx);
    }
    return kFailed;
}

}  // namespace

bool drawsPages(const QStringList& args) {
    QString error;
    const std::optional<Invocation> inv = parse(args, error);
    return inv && inv->def && inv->def->command == Command::Report && !inv->help;
}

int run(const QStringList& args, const QString& executableDir, const QString& installedRelative,
        const PrinterList& printers, const WriteProbe& canWrite) {
    const QString folderOption = folderOf(args);
    const AppPaths paths =
        AppPaths::locate(executableDir, folderOption, installedRelative, canWrite);
    const QString folder = paths.programDir();
    const QString lingua = SettingsFile(paths).LeggiImpostazione(u"LINGUA");
    Lingua().CaricaLingua(LinguaDiSistema());
    Lingua().CaricaLingua(lingua.toInt());  // nothing for a missing or odd value

    QString error;
    std::optional<Invocation> inv = parse(args, error);
    if (!inv) return badUsage(error);
    if (inv->help) {
        say(helpText(inv->def));
        return kDone;
    }
    if (const std::optional<QString> bad = checkValues(*inv)) return badUsage(*bad);
    // A folder the user names must exist; the user's data folder is made by the start routine,
    // as the window program makes it at its first start.
    if (!folderOption.isEmpty() && !QFileInfo(folder).isDir())
        return badUsage(MessaggioPercorso(L(u"Cartella non trovata:"), folder));

    Context ctx{*inv, paths, {}, {}, {}, {}, &printers};
    // The status reads the capture's state file and the port lock and nothing else: it runs
    // before the start routine, which would make the folder's files, so that a monitoring user
    // who may only read the folder can run it.
    if (ctx.inv.def->command == Command::Status) return dispatch(ctx);
    if (Status s = Avvio(paths, LinguaDiSistema(), Lingua(), ctx.stato); !s) {
        complain(s.detail());
        return kFailed;
    }
    const CommandDef& def = *ctx.inv.def;
    if (def.usesPort && paths.consultation()) {
        complain(consultationMessage(paths));
        return kFailed;
    }
    if (def.usesPort && def.command != Command::Detect &&
        ctx.stato.PrimoAvvio == DetectionMode::FirstRun) {
        complain(L(
            u"Le impostazioni non indicano ancora dove si trova il KVR220: eseguire 'kvr220-cli detect --save' o avviare il programma."));
        return kFailed;
    }
    if (def.needsPassword) {
        if (const int read = readPassword(ctx); read != kDone) return read;
    }
    if (def.usesPort) {
        ctx.lock = std::make_unique<PortLock>(paths);
        if (const Status s = ctx.lock->take(); !s) {
            const std::optional<LockHolder> holder = ctx.lock->holder();
            if (s.code() == Code::Refused && holder) {
                complain(lockHeldMessage(*holder));
                return kFailed;
            }
            return failure(s);
        }
        // No other program works with the folder: earlier versions' work files are leftovers.
        (void)removeLeftoverWorkFiles(paths, EarlierWorkFiles::Remove);
    }
    std::shared_ptr<WireTrace> trace;
    if (ctx.inv.has("--trace")) {
        Status s;
        trace = WireTrace::open(ctx.inv.value("--trace"), &s);
        if (!trace) {
            complain(
                MessaggioPercorso(L(u"Impossibile scrivere il file:"), ctx.inv.value("--trace")));
            return kFailed;
        }
    }
    ctx.link = UnitLink::threaded(PortMap::load(paths), trace);
    const int code = dispatch(ctx);
    ctx.password.fill('\0');
    return code;
}

}  // namespace kvr::cli
