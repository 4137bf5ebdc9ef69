/*
 * Describes the command line of kvr220-cli and turns its arguments into an Invocation.
 * commonOptions() and commands() hold static tables of OptionDef and CommandDef, whose help texts
 * are lambdas that call L() only when help is built. parse() reads every argument against any
 * option of any table, then matches the leading words to a command and checks that each option
 * given belongs to it or to the common ones. helpText() builds the general or per-command help
 * from the same tables, and parseDate() and filterOf() turn option values into a date and a
 * filter.
 */
#include "cli/arguments.h"

#include "base/lingua.h"
#include "base/routines.h"

namespace kvr::cli {

namespace {

// One definition shared by several commands, so its name, value and help stay the same in each.
const OptionDef kPasswordFile{
    "--password-file", "FILE", [] {
        return L(
            u"legge la password del KVR220 dalla prima riga del file (altrimenti dalla variabile KVR220_PASSWORD)");
    }};
// The central store: a libpq address without the password, and the folder's place in it.
const OptionDef kStore{
    "--store", "URL", [] {
        return L(
            u"l'archivio centrale PostgreSQL: indirizzo libpq senza password (predefinito: la variabile KVR220_STORE)");
    }};
const OptionDef kSite{"--site", "S",
                      [] { return L(u"il sito di questa cartella (al primo invio)"); }};
const OptionDef kUnit{"--unit", "U",
                      [] { return L(u"l'unità di questa cartella (al primo invio)"); }};
// A search of the central store: every unit, or those of a site or one unit.
const OptionDef kSearchStore{
    "--store", "URL", [] {
        return L(
            u"cerca nell'archivio centrale PostgreSQL invece che negli archivi di questa cartella");
    }};
const OptionDef kSearchSite{"--site", "S",
                            [] { return L(u"con --store: solo le unità di questo sito"); }};
const OptionDef kSearchUnit{"--unit", "U",
                            [] { return L(u"con --store: solo le unità con questo nome"); }};
// Used by gaps; the search commands take their own --from and --to, with another help, from
// kCriteria.
const OptionDef kFrom{"--from", "DD/MM/YYYY", [] { return L(u"il primo giorno"); }};
const OptionDef kTo{"--to", "DD/MM/YYYY", [] { return L(u"l'ultimo giorno"); }};
// The criteria of the event search, as its window has them.
const std::vector<OptionDef> kCriteria = {
    {"--from", "DD/MM/YYYY", [] { return L(u"il primo giorno (obbligatorio)"); }},
    {"--to", "DD/MM/YYYY", [] { return L(u"l'ultimo giorno (obbligatorio)"); }},
    {"--start", "hh:mm:ss",
     [] { return L(u"l'ora di inizio di ogni giorno (predefinita: 00:00:00)"); }},
    {"--end", "hh:mm:ss",
     [] { return L(u"l'ora di fine di ogni giorno (predefinita: 23:59:59)"); }},
    {"--user", "N", [] { return L(u"solo gli eventi dell'utente con questo numero"); }},
    {"--users", "all|enabled|disabled",
     [] { return L(u"tutti gli utenti, solo gli abilitati o solo i disabilitati"); }},
    {"--channels", "all|enabled|disabled",
     [] { return L(u"tutti i canali, solo gli abilitati o solo i disabilitati"); }},
};

// Copies the criteria and appends the command's own options after them, so help lists the criteria
// first.
std::vector<OptionDef> criteriaAnd(std::initializer_list<OptionDef> more) {
    std::vector<OptionDef> options = kCriteria;
    options.insert(options.end(), more);
    return options;
}

// "--from DD/MM/YYYY", "--save", "--mqtt-discovery[=PREFIX]".
QString usage(const OptionDef& o) {
    // A null valueName marks a flag, which never takes a value.
    if (!o.valueName) return QLatin1String(o.name);
    // An optional value can only be given as --name=VALUE, which is how parse() reads it.
    if (o.optionalValue)
        return QLatin1String(o.name) + QStringLiteral("[=") + QLatin1String(o.valueName) + u']';
    return QLatin1String(o.name) + u' ' + QLatin1String(o.valueName);
}

QString line(const OptionDef& o) {
    // Usages padded to 26 columns line the help texts up; a longer usage is not cut and pushes its
    // help to the right.
    return QStringLiteral("  ") + usage(o).leftJustified(26) + u' ' + o.help();
}

// Exact-name search that returns the first match, or null.
const OptionDef* findOption(const std::vector<OptionDef>& list, const QString& name) {
    for (const OptionDef& o : list)
        if (name == QLatin1String(o.name)) return &o;
    return nullptr;
}

}  // namespace

// Built on the first call; the same vector is returned every time.
const std::vector<OptionDef>& commonOptions() {
    static const std::vector<OptionDef> options = {
        {"--folder", "DIR",
         [] {
             return L(
                 u"la cartella del programma, con le impostazioni e gli archivi (predefinita: quella del programma a finestre)");
         }},
        {"--trace", "FILE", [] { return L(u"aggiunge al file ogni byte scambiato con il KVR220"); }},
        {"--help", nullptr, [] { return L(u"mostra questo aiuto"); }},
    };
    return options;
}

const std::vector<CommandDef>& commands() {
    // The order matters: parse() takes the first command whose words begin the argument words, and
    // helpText() lists the commands in this order.
    static const std::vector<CommandDef> list = {
        {Command::Capture,
         "capture",
         [] {
             return L(
                 u"memorizza ogni evento dal vivo del KVR220 finché non riceve un segnale di fine");
         },
         {{"--check-interval", "SECONDS",
           [] {
               return L(
                   u"secondi tra due controlli di presenza (predefinito: i minuti CHECK delle impostazioni; 0: nessun controllo)");
           }},
          kStore,
          {"--mqtt", "URL",
           [] {
               return L(
                   u"pubblica ogni evento memorizzato su un broker MQTT: mqtt://[utente@]host[:porta] oppure mqtts://...");
           }},
          {"--mqtt-topic", "TOPIC",
           [] { return L(u"la radice degli argomenti MQTT (predefinita: kvr220/<nome del PC>)"); }},
          {"--mqtt-discovery", "PREFIX",
           [] {
               // The true after this lambda makes the prefix optional: --mqtt-discovery alone
               // keeps an empty value, --mqtt-discovery=PREFIX gives one.
               return L(
                   u"annuncia il KVR220 a Home Assistant con questo prefisso di scoperta (predefinito: homeassistant)");
           },
           true},
          {"--mqtt-ca", "FILE",
           [] {
               return L(
                   u"per mqtts://: i certificati (PEM) delle autorità che firmano quello del broker (predefiniti: quelli del sistema)");
           }},
          {"--mqtt-password-file", "FILE",
           [] {
               return L(
                   u"legge la password del broker MQTT dalla prima riga del file (altrimenti dalla variabile KVR220_MQTT_PASSWORD)");
           }}},
         true,
         false},
        {Command::Download,
         "download",
         [] { return L(u"recupera gli eventi memorizzati nel KVR220 e li archivia"); },
         {kPasswordFile},
         true,
         true},
        {Command::Gaps,
         "gaps",
         [] {
             return L(
                 u"elenca per giorno gli eventi del KVR220 che mancano negli archivi, senza archiviare nulla");
         },
         {kFrom, kTo, kPasswordFile},
         true,
         true},
        {Command::Search, "search",
         [] {
             return L(
                 u"cerca gli eventi come la finestra Ricerca Eventi e li mostra come tabella o li scrive in un file");
         },
         criteriaAnd({{"--csv", "FILE",
                       [] { return L(u"scrive gli eventi trovati nel file, in formato CSV"); }},
                      {"--xlsx", "FILE",
                       [] { return L(u"scrive gli eventi trovati nel file, in formato Excel"); }},
                      kSearchStore,
                      kSearchSite,
                      kSearchUnit}),
         false, false},
        {Command::Report, "report",
         [] {
             return L(
                 u"scrive in un file PDF la stampa degli eventi trovati, come la stampa della finestra Ricerca Eventi");
         },
         criteriaAnd({{"--pdf", "FILE",
                       [] {
                           return L(
                               u"il file PDF (obbligatorio; riceve il suffisso .pdf se non lo ha)");
                       }},
                      kSearchStore,
                      kSearchSite,
                      kSearchUnit}),
         false, false,
         [] {
             // A command's own exitCodes replaces the default exit codes at the end of its help.
             return L(
                 u"Codici di uscita: 0 file scritto, 1 non riuscito, 2 uso errato, 4 nessun evento corrisponde ai criteri (nessun file scritto).");
         }},
        {Command::UsersPull,
         "users pull",
         [] { return L(u"aggiorna l'anagrafica con gli utenti del KVR220"); },
         {{"--names", "keep|take",
           [] {
               return L(
                   u"keep: restano i nomi scritti sul PC (predefinito); take: i nomi memorizzati nel KVR220 diventano i cognomi");
           }},
          kPasswordFile},
         true,
         true},
        {Command::UsersList,
         "users list",
         [] { return L(u"scrive l'anagrafica degli utenti in formato CSV"); },
         {},
         false,
         false},
        {Command::ClockSet,
         "clock set",
         [] { return L(u"imposta data e ora del KVR220 su quelle del PC"); },
         {kPasswordFile},
         true,
         true},
        {Command::Detect,
         "detect",
         [] {
             return L(u"cerca il KVR220 sulle porte seriali e ne mostra porta, velocità e lingua");
         },
         {{"--save", nullptr,
           [] {
               return L(u"scrive nelle impostazioni la porta, la velocità e la lingua trovate");
           }}},
         true,
         false},
        {Command::Status,
         "status",
         [] {
             return L(
                 u"dice se una cattura è in corso, se il KVR220 è collegato, l'ultimo evento archiviato e gli eventi di oggi, senza aprire la porta");
         },
         {{"--json", nullptr, [] { return L(u"scrive lo stato in formato JSON"); }},
          {"--max-silence", "MINUTES",
           [] {
               return L(
                   u"codice 1 anche quando nessun evento è stato archiviato da più di MINUTES minuti");
           }}},
         false,
         false,
         [] {
             return L(
                 u"Codici di uscita: 0 cattura in corso e KVR220 collegato, 1 KVR220 non collegato o nessun evento da più di --max-silence minuti, 2 uso errato, 3 nessuna cattura in corso.");
         }},
        {Command::StoreInit,
         "store init",
         [] { return L(u"crea o aggiorna le tabelle dell'archivio centrale PostgreSQL"); },
         {kStore},
         false,
         false},
        {Command::Sync,
         "sync",
         [] {
             return L(
                 u"invia all'archivio centrale PostgreSQL gli eventi e l'anagrafica che non ha ancora");
         },
         {kStore, kSite, kUnit},
         false,
         false},
    };
    return list;
}

std::optional<Invocation> parse(const QStringList& args, QString& error) {
    // Whether an option takes a value is the same for every command that has it, so the
    // arguments can be read before the command is known.
    const auto anyOption = [](const QString& name) {
        // Common options are looked up first, then each command's in table order; the first
        // definition found decides whether a value is taken.
        const OptionDef* o = findOption(commonOptions(), name);
        for (const CommandDef& c : commands())
            if (!o) o = findOption(c.options, name);
        return o;
    };
    Invocation inv;
    QStringList words;
    QList<std::pair<const OptionDef*, QString>> given;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // An argument not starting with "--" is a command word wherever it stands, so "sync
        // --store URL" and "--store URL sync" both work.
        if (!arg.startsWith(QLatin1String("--"))) {
            words << arg;
            continue;
        }
        // Only the first '=' splits, so "--x=a=b" gives the value "a=b".
        const qsizetype eq = arg.indexOf(u'=');
        const QString name = eq > 0 ? arg.left(eq) : arg;
        const OptionDef* o = anyOption(name);
        if (!o) {
            error = L(u"Opzione sconosciuta: ") + name;
            return std::nullopt;
        }
        QString value;
        if (o->valueName && eq > 0) {
            value = arg.mid(eq + 1);
        } else if (o->valueName && !o->optionalValue) {
            // A next argument starting with "--" is taken for an option, so a value that itself
            // begins with "--" must be given after '='.
            if (i + 1 >= args.size() || args[i + 1].startsWith(QLatin1String("--"))) {
                error = L(u"Manca il valore dell'opzione ") + name;
                return std::nullopt;
            }
            // ++i consumes the value, so the loop does not read it as a word.
            value = args[++i];
        } else if (eq > 0) {
            error = L(u"L'opzione non prende valori: ") + name;
            return std::nullopt;
        }
        // Options are kept in order and checked against the command only once it is known.
        given.append({o, value});
    }

    // The command: one word, or two when the first names a group ("users", "clock").
    for (const CommandDef& def : commands()) {
        const QStringList defWords = QString::fromLatin1(def.words).split(u' ');
        // words.mid() past the end gives fewer words, so a lone "users" matches no two-word
        // command and is reported as unknown.
        if (words.mid(0, defWords.size()) == defWords) {
            inv.def = &def;
            // The command's words are removed; anything left is reported as unknown below.
            words = words.mid(defWords.size());
            break;
        }
    }
    for (const auto& [o, value] : given) {
        const QString name = QLatin1String(o->name);
        // Without a command every option known to any command passes this check; the missing
        // command is reported below unless --help was given.
        if (inv.def && !findOption(commonOptions(), name) &&
            !findOption(inv.def->options, name)) {
            error = L(u"Opzione sconosciuta: ") + name;
            return std::nullopt;
        }
        inv.options.insert(name, value);
    }
    // --help spares the missing-command error, but an unknown word is still refused.
    inv.help = inv.has("--help");
    if (!words.isEmpty()) {
        error = L(u"Comando sconosciuto: ") + words.join(u' ');
        return std::nullopt;
    }
    if (!inv.def && !inv.help) {
        error = L(u"Manca il comando.");
        return std::nullopt;
    }
    return inv;
}

QString helpText(const CommandDef* def) {
    QStringList out;
    // Without a command: the general usage, every command with its summary, and the common
    // options.
    if (!def) {
        out << L(u"Uso:") +
                   QStringLiteral(" kvr220-cli [--folder DIR] [--trace FILE] COMMAND [...]");
        out << QString() << L(u"Comandi:");
        for (const CommandDef& c : commands())
            out << QStringLiteral("  ") + QString::fromLatin1(c.words).leftJustified(12) +
                       c.summary();
        out << QString() << L(u"Opzioni:");
        for (const OptionDef& o : commonOptions()) out << line(o);
        out << QString() << QStringLiteral("kvr220-cli COMMAND --help");
    } else {
        QString synopsis = QStringLiteral(" kvr220-cli ") + QString::fromLatin1(def->words);
        // The synopsis lists only the command's own options; the common ones follow in the options
        // list.
        for (const OptionDef& o : def->options) synopsis += QStringLiteral(" [") + usage(o) + u']';
        out << L(u"Uso:") + synopsis << QString() << def->summary() << QString() << L(u"Opzioni:");
        for (const OptionDef& o : def->options) out << line(o);
        for (const OptionDef& o : commonOptions()) out << line(o);
        if (def->needsPassword)
            out << QString()
                << L(u"La password del KVR220 viene dalla variabile d'ambiente KVR220_PASSWORD o dal file di --password-file, mai dalla riga di comando.");
        // This note depends on the command having --mqtt-password-file, not on a flag of the
        // command.
        if (findOption(def->options, QStringLiteral("--mqtt-password-file")))
            out << QString()
                << L(u"La password del broker MQTT viene dalla variabile d'ambiente KVR220_MQTT_PASSWORD o dal file di --mqtt-password-file, mai dalla riga di comando.");
    }
    // The default exit codes end every help, except that of a command with its own exitCodes.
    out << QString()
        << (def && def->exitCodes
                ? def->exitCodes()
                : L(u"Codici di uscita: 0 eseguito, 1 non riuscito, 2 uso errato, 3 il KVR220 non risponde."));
    return out.join(u'\n');
}

std::optional<QDate> parseDate(const QString& text) {
    // The text must pass DataValida and then parse as dd/MM/yyyy into a valid QDate; either
    // failure gives nothing.
    if (!DataValida(text)) return std::nullopt;
    const QDate d = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Only these three exact lowercase words are taken; anything else, the empty text included, gives
// nothing.
std::optional<FiltroAbilitazione> filterOf(const QString& text) {
    if (text == QLatin1String("all")) return FiltroAbilitazione::Tutti;
    if (text == QLatin1String("enabled")) return FiltroAbilitazione::SoloAbilitati;
    if (text == QLatin1String("disabled")) return FiltroAbilitazione::SoloDisabilitati;
    return std::nullopt;
}

}  // namespace kvr::cli
