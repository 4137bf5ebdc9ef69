// kvr220-cli capture: the live capture as a service. One line on standard output for each event
// stored and each change of the connection, until SIGTERM, SIGINT or SIGHUP.

#include <QDateTime>
#include <QEventLoop>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "central/storeidentity.h"
#include "central/storesender.h"
#include "cli/commands.h"
#include "cli/stopsignals.h"
#include "events/eventstore.h"
#include "link/console.h"
#include "link/unitstate.h"
#include "operations/unitsupervisor.h"

namespace kvr::cli {

namespace {

// The PC's date and time in front of each line of the log.
QString stamped(const QString& text) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text;
}

}  // namespace

int capture(Context& ctx) {
    // The central store, when one is set: each event stored is sent by a thread of its own, which
    // the capture never waits for.
    std::unique_ptr<StoreSender> sender;
    if (const QString address = storeAddress(ctx.inv); !address.isEmpty()) {
        Status s;
        const std::optional<StoreIdentity> identity = readStoreIdentity(ctx.paths, &s);
        if (!identity) {
            complain(
                s ? L(u"La cartella non ha ancora un posto nell'archivio centrale: eseguire prima 'kvr220-cli sync --site S --unit U'.")
                  : s.detail());
            return kBadUsage;
        }
        sender = std::make_unique<StoreSender>(
            address, ctx.paths, ctx.stato.chiave(), *identity,
            StoreSender::Reports{[](const QString& note) { say(stamped(note)); },
                                 [](const QString& problem) { complain(stamped(problem)); }},
            StoreSender::Timing{});
    }
    // The presence check: every CHECK minutes, or every --check-interval seconds (0: never).
    UnitSupervisor::Timing timing;
    int ticksPerCheck = ctx.stato.imp.MinutiCheck;
    if (ctx.inv.has("--check-interval")) {
        const int seconds = ctx.inv.value("--check-interval").toInt();
        timing.checkTickMs = std::max(seconds, 1) * 1000;
        ticksPerCheck = seconds > 0 ? 1 : 0;
    }
    UnitState state;
    UnitSupervisor live(*ctx.link, state,
                        std::make_shared<EventStore>(ctx.paths, ctx.stato.chiave()),
                        ctx.stato.imp, [ticksPerCheck] { return ticksPerCheck; },
                        [] { return QDateTime::currentDateTime(); }, timing);
    QObject::connect(&live, &UnitSupervisor::eventStored, &live,
                     [&sender](const QByteArray& line, const EventRow& row, const Status& stored) {
                         const QString text = QString::fromLatin1(line).trimmed();
                         say(stamped(stored ? text
                                            : text + QStringLiteral("  -  ") +
                                                  damagedFileMessage(stored.file(), u" ")));
                         if (stored && sender) sender->dayChanged(dayKeyOf(row));
                     });
    QObject::connect(&live, &UnitSupervisor::connectionChanged, &live, [](bool on) {
        say(stamped(on ? QStringLiteral("KVR220: ON") : QStringLiteral("KVR220: OFF")));
    });
    QObject::connect(&live, &UnitSupervisor::dayFailed, &live, [](const Status& s) {
        complain(stamped(damagedFileMessage(s.file(), u" ")));
    });

    QEventLoop loop;
    StopSignals stopSignals;
    bool stopping = false;
    QObject::connect(&stopSignals, &StopSignals::stopAsked, &loop, [&] {
        if (stopping) return;
        stopping = true;
        live.stop([&loop] { loop.quit(); });
    });
    say(stamped(L(u"Cattura degli eventi avviata.")));
    if (sender) sender->start();
    live.openToday(ConsoleWords::from(Lingua()).activated);
    live.lookForUnit();
    loop.exec();
    if (sender) sender->stop();
    say(stamped(L(u"Cattura degli eventi terminata.")));
    return kDone;
}

}  // namespace kvr::cli
