// kvr220-cli store init, sync, and the search of the central store: the folder's record mirrored
// into one PostgreSQL database shared by every unit of every site. A failure of the store is told
// in one line that names the server (host:port/database) and the reason, never the address
// given, which might hold what it must not.

#include <QDir>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "central/storeconnection.h"
#include "central/storeidentity.h"
#include "central/storeschema.h"
#include "central/storesearch.h"
#include "central/storesync.h"
#include "cli/commands.h"
#include "cli/stopsignals.h"
#include "events/userdirectory.h"

namespace kvr::cli {

namespace {

// The store of the command line, connected; nothing, having said why, when it cannot be.
std::unique_ptr<StoreConnection> connectStore(const Invocation& inv) {
    Status s;
    auto store = StoreConnection::open(storeAddress(inv), &s);
    if (!store) complain(s.detail());
    return store;
}

// A failure of the store is told as it is; one of the folder's files as every command tells it.
int storeFailure(const Status& s) {
    if (!s.file().isEmpty()) return failure(s);
    complain(s.detail());
    return kFailed;
}

}  // namespace

int storeInit(Context& ctx) {
    const auto store = connectStore(ctx.inv);
    if (!store) return kFailed;
    int found = 0;
    if (const Status s = initStore(*store, &found); !s) return storeFailure(s);
    const QString server = L(u"Archivio centrale") + u' ' + store->server() + QStringLiteral(": ");
    if (found == 0)
        say(server + L(u"tabelle create (versione %1)").arg(kStoreSchemaVersion));
    else if (found < kStoreSchemaVersion)
        say(server +
            L(u"tabelle aggiornate dalla versione %1 alla %2").arg(found).arg(kStoreSchemaVersion));
    else
        say(server + L(u"tabelle già alla versione %1").arg(found));
    return kDone;
}

int sync(Context& ctx) {
    bool made = false;
    QString problem;
    const std::optional<StoreIdentity> identity = resolveStoreIdentity(
        ctx.paths, ctx.inv.value("--site"), ctx.inv.value("--unit"), &made, &problem);
    if (!identity) {
        complain(problem);
        complain(QStringLiteral("kvr220-cli sync --help"));
        return kBadUsage;
    }
    const auto store = connectStore(ctx.inv);
    Status s;
    std::unique_ptr<StoreSync> sync;
    if (store) sync = StoreSync::attach(*store, ctx.paths, ctx.stato.key(), *identity, &s);
    if (!sync) {
        // A first sync that did not take: the folder is left without a place in the store, so
        // that another site or unit can be given.
        if (made) (void)forgetStoreIdentity(ctx.paths);
        return store ? storeFailure(s) : int(kFailed);
    }
    if (made)
        say(L(u"Questa cartella è l'unità %1 del sito %2.").arg(identity->unit, identity->site));
    SyncCounts counts;
    s = sync->syncAll(&counts);
    say(L(u"Archivio centrale") + u' ' + store->server());
    say(L(u"File del giorno letti: ") + QString::number(counts.files));
    say(L(u"Eventi inviati: ") + QString::number(counts.added));
    say(L(u"Eventi già presenti: ") + QString::number(counts.present()));
    say(L(u"Righe non valide: ") + QString::number(counts.invalid));
    if (counts.users >= 0) say(L(u"Utenti inviati: ") + QString::number(counts.users));
    if (!s) return storeFailure(s);
    if (!counts.unreadable.isEmpty()) {
        QStringList files;
        for (const QString& f : counts.unreadable) files << QDir::toNativeSeparators(f);
        complain(damagedFileMessage(files.join(QStringLiteral("\r\n"))));
        return kFailed;
    }
    return kDone;
}

int searchStore(Context& ctx, const SearchCriteria& criteria, const QString& resultFile,
                SearchOutcome* outcome) {
    // The days and times are checked as the local search checks them; the user is looked for in
    // the registries the store holds.
    SearchCriteria days = criteria;
    days.numUte.clear();
    const UserDirectory noUsers(ctx.paths, ctx.stato.key());
    if (const std::optional<CriteriaProblem> problem = checkCriteria(days, noUsers)) {
        complain(problem->message);
        return kBadUsage;
    }
    const auto store = connectStore(ctx.inv);
    if (!store) return kFailed;
    if (const Status s = checkStoreSchema(*store); !s) return storeFailure(s);
    const StoreScope scope{ctx.inv.value("--site"), ctx.inv.value("--unit")};
    if (!criteria.numUte.isEmpty()) {
        bool known = false;
        if (const Status s = storeHasUser(*store, scope, criteria.numUte, &known); !s)
            return storeFailure(s);
        if (!known) {
            complain(L(u"Codice o nominativo non presente in anagrafica!"));
            return kBadUsage;
        }
    }
    *outcome = runStoreSearch(*store, ctx.stato.key(), criteria, scope, resultFile,
                              {{}, [] { return StopSignals::received() != 0; }});
    if (!outcome->status && StopSignals::received() == 0) return storeFailure(outcome->status);
    return kDone;
}

}  // namespace kvr::cli
