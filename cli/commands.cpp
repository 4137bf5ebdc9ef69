/*
 * Each command that needs the unit first checks, through findUnit, that it answers on the
 * configured port, then runs its operation as a job on the link's thread through runOnLink, and
 * only after the job has ended prints its counts with say or turns a failed Status into an exit
 * code with failure. download, gaps, usersPull and clockSet keep that order. detect scans the
 * ports itself instead, and usersList reads the user registry alone without touching the unit.
 * Every text comes from the program's language, through L and the word and text sets built from
 * Lingua.
 */
#include "cli/commands.h"

#include <QDateTime>

#include "base/csv.h"
#include "operations/detectedunit.h"
#include "base/lingua.h"
#include "db/database.h"
#include "db/usertable.h"
#include "events/eventstore.h"
#include "link/unitlink.h"
#include "link/detection.h"
#include "operations/download.h"
#include "operations/gaps.h"
#include "operations/unitsettings.h"
#include "registry/aggiornamento.h"
#include "registry/registro.h"

namespace kvr::cli {

namespace {

// The day's date of the PC.
QDate today() {
    return QDate::currentDate();
}

// The same form that --from and --to take: the fifth of May of a year prints as "05/05/yyyy", with
// day and month always two digits.
QString dateText(const QDate& d) {
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace

int download(Context& ctx) {
    if (const int found = findUnit(ctx); found != kDone) return found;
    DownloadRequest request;
    request.password = ctx.password;
    request.today = today();
    request.words = ConsoleWords::from(Lingua());
    request.texts = DownloadTexts::from(Lingua());
    DownloadOutcome outcome;
    auto store = std::make_shared<EventStore>(ctx.paths, ctx.stato.key());
    // The store is closed inside the job, on the link's thread, so the day files are shut before
    // runOnLink stops waiting.
    const Status s = runOnLink(*ctx.link, [&](LinkSession& session) {
        const Status done = recuperaEventi(session, *store, request, outcome);
        store->close();
        return done;
    });
    // The counts are printed when the run succeeded, and also when it failed after the unit had
    // listed some events, so a download cut short still shows what reached the day files. A
    // failure before any event was listed prints only its reason.
    if (s || outcome.counters.items > 0) {
        say(L(u"Eventi del KVR220: ") + QString::number(outcome.counters.items));
        say(L(u"Eventi archiviati: ") + QString::number(outcome.store.stored));
        say(L(u"Eventi già presenti: ") + QString::number(outcome.store.duplicates));
        say(L(u"Righe non valide: ") + QString::number(outcome.store.invalid));
        if (outcome.store.failed > 0)
            say(L(u"Eventi non archiviati: ") + QString::number(outcome.store.failed));
    }
    if (!s) return failure(s);
    say(L(u"Eventi recuperati!"));
    return kDone;
}

int gaps(Context& ctx) {
    if (const int found = findUnit(ctx); found != kDone) return found;
    GapRequest request;
    request.password = ctx.password;
    request.today = today();
    // An option left out leaves that end of the range open: 1/1/1 on one side and 31/12/9999 on
    // the other, so the check spans every date the unit lists.
    request.from = ctx.inv.has("--from") ? *parseDate(ctx.inv.value("--from")) : QDate(1, 1, 1);
    request.to = ctx.inv.has("--to") ? *parseDate(ctx.inv.value("--to")) : QDate(9999, 12, 31);
    request.words = ConsoleWords::from(Lingua());
    request.texts = DownloadTexts::from(Lingua());
    GapReport report;
    const Status s = runOnLink(*ctx.link, [&](LinkSession& session) {
        return checkGaps(session, ctx.paths, ctx.stato.key(), request, report);
    });
    if (!s) return failure(s);
    // report.missing maps each day to its missing events. Each day gets a header line with its
    // count, then each event's raw line, trimmed and indented by two spaces.
    for (auto day = report.missing.cbegin(); day != report.missing.cend(); ++day) {
        say(dateText(day.key()) + QStringLiteral(": ") + L(u"eventi mancanti: ") +
            QString::number(day.value().size()));
        for (const ListedEvent& e : day.value())
            say(QStringLiteral("  ") + QString::fromLatin1(e.line).trimmed());
    }
    say(L(u"Eventi del KVR220: ") + QString::number(report.listed));
    say(L(u"Eventi mancanti negli archivi: ") + QString::number(report.missingCount()));
    return kDone;
}

int usersPull(Context& ctx) {
    if (const int found = findUnit(ctx); found != kDone) return found;
    Status s;
    const std::unique_ptr<WorkingRegistry> working =
        WorkingRegistry::open(ctx.paths, ctx.stato.key(), &s);
    if (!working) return failure(s);

    UserDownloadRequest request;
    request.password = ctx.password;
    request.tempFilePath = ctx.paths.path(kFileCodTx);
    request.words = ConsoleWords::from(Lingua());
    request.texts = UserUpdateTexts::from(Lingua());
    UserCaptureCounters counters;
    s = runOnLink(*ctx.link,
                  [&](LinkSession& session) { return recuperaUtenti(session, request, counters); });
    if (!s) return failure(s);

    // Nobody is there to answer the question about each name: the command line answers it once.
    const RispostaNome answer =
        ctx.inv.value("--names") == QLatin1String("take") ? RispSiATutti : RispNoATutti;
    RebuildResult result;
    s = rebuildFromCapture(
        working->database(), request.tempFilePath, request.texts,
        [answer](const QString&, const QString&) { return answer; }, {}, &result);
    // A list that came incomplete or damaged is told apart from other failures and returns before
    // salva, so the registry on disk stays as it was.
    if (s.code() == Code::Protocol) {
        complain(L(
            "Lista utenti non valida!\r\nLa lista ricevuta dal KVR220 è incompleta o danneggiata: l'anagrafica non è stata modificata."));
        return kFailed;
    }
    // Another program replaced the registry while the unit was read (a window program saving
    // its list): its changes are kept and the command is to be run again.
    if (s && working->registryChanged()) {
        complain(L(
            u"L'anagrafica è stata modificata da un altro programma durante l'aggiornamento e non è stata sostituita: ripetere il comando."));
        return kFailed;
    }
    // salva runs only when the rebuild succeeded and nobody else replaced the registry meanwhile.
    // A rebuild failure skips it and is reported by failure(s).
    if (s) s = working->salva();
    if (!s) return failure(s);
    say(L(u"Utenti:") + u' ' + QString::number(result.users));
    say(L(u"Nuovi utenti: ") + QString::number(result.added));
    say(L(u"Utenti tolti: ") + QString::number(result.removed));
    say(L(u"Nomi presi dal KVR220: ") + QString::number(result.namesTaken));
    return kDone;
}

int usersList(Context& ctx) {
    Status s;
    auto db = Database::OpenDatabase(ctx.paths.path(kAnagrafico), ctx.stato.key(), &s,
                                     OpenMode::ReadOnly);
    if (!db) return failure(s);
    const std::vector<UserRow> users = readUsers(*db, UserOrder::Number, &s);
    if (!s) return failure(s);
    // One record per line of standard output, ended like every line the program prints; the
    // table's fields in its order, each without the white space at its ends (a flag " " is an
    // empty field).
    QStringList fields;
    // The header row names the fields in kUserFields order. Each user then follows in number
    // order, with its fields in the same order.
    for (const UserField f : kUserFields) fields << userFieldName(f);
    say(QString::fromUtf8(csvRecord(fields)));
    for (const UserRow& user : users) {
        fields.clear();
        for (const UserField f : kUserFields) fields << user[f].trimmed();
        say(QString::fromUtf8(csvRecord(fields)));
    }
    return kDone;
}

int clockSet(Context& ctx) {
    if (const int found = findUnit(ctx); found != kDone) return found;
    const ConsoleWords words = ConsoleWords::from(Lingua());
    const Status s = runOnLink(*ctx.link, [&](LinkSession& session) {
        Console console(session.conKvr, session.clock, words);
        return allineaDataOra(console, ctx.password, [] { return QDateTime::currentDateTime(); });
    });
    if (!s) return failure(s);
    say(L(u"Data e ora aggiornate!"));
    return kDone;
}

int detect(Context& ctx) {
    ScanResult found;
    (void)runOnLink(*ctx.link, [&](LinkSession& session) {
        PortScanner scanner(session.provaCon, session.clock);
        found = scanner.scan({});
        return Status::ok();
    });
    if (!found.found()) {
        complain(L(
            "Non è stato rilevato l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC!"));
        return kNoAnswer;
    }
    // Only indexes 1 to 3 name a language. 0, or any value out of range, prints nothing after the
    // label.
    static const char* const languages[] = {"", "ITALIANO", "FRANCAIS", "ENGLISH"};
    const QString device = PortMap::load(ctx.paths).device(found.port);
    say(L(u"COM:") + u' ' + QString::number(found.port) + QStringLiteral(" (") + device + u')');
    // The baud rate is the settings text up to its first comma, so "9600,n,8,1" prints "9600".
    // With no comma, indexOf gives -1 and left(-1) keeps the whole text.
    say(L(u"Baudrate:") + u' ' + found.settings.left(found.settings.indexOf(u',')));
    say(L(u"Lingua:") + u' ' +
        QLatin1String(found.language >= 1 && found.language <= 3 ? languages[found.language] : ""));
    // Without --save the unit is only reported, and no settings file is touched.
    if (!ctx.inv.has("--save")) return kDone;
    // FirstRun carries over only while the program's state is still at its first run. Every other
    // state writes as a detection from the menu.
    const DetectionMode mode = ctx.stato.PrimoAvvio == DetectionMode::FirstRun
                                   ? DetectionMode::FirstRun
                                   : DetectionMode::FromMenu;
    // A first run's settings take the system's default printer, as the window program's do.
    const DetectedUnitWrite write =
        adoptDetectedUnit(ctx.paths, ctx.stato, mode, found, *ctx.printers);
    if (!write.written) return failure(write.written);
    say(L(u"Impostazioni scritte nel file:") + u' ' + SettingsFile(ctx.paths).path());
    return kDone;
}

}  // namespace kvr::cli
