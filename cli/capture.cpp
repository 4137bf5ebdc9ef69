// kvr220-cli capture: the live capture as a service. One line for each event stored and each
// change of the connection (logLine: to the journal with its level under systemd), until SIGTERM,
// SIGINT or SIGHUP; the state file beside the day files says the same to `kvr220-cli status`.
// Each event committed to its day file is also handed, when they are set, to the sender of the
// central store (--store) and to the publisher to an MQTT broker (--mqtt, cli/publishing.h):
// each runs on a thread of its own and is only told what was stored.

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <algorithm>
#include <utility>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "central/storeidentity.h"
#include "central/storesender.h"
#include "cli/commands.h"
#include "cli/publishing.h"
#include "cli/stopsignals.h"
#include "events/eventstore.h"
#include "link/console.h"
#include "link/unitstate.h"
#include "operations/capturestate.h"
#include "operations/unitsupervisor.h"

namespace kvr::cli {

int capture(Context& ctx) {
    const auto now = [] { return QDateTime::currentDateTime(); };
    CaptureStateWriter state(ctx.paths, now);
    // A state file that cannot be written is said once; the capture goes on without it.
    bool stateFailed = false;
    const auto keep = [&](const Status& written) {
        if (written || std::exchange(stateFailed, true)) return;
        logLine(LogLevel::Error,
                L(u"Impossibile scrivere il file:") + u' ' + ctx.paths.path(kCaptureState));
    };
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
            address, ctx.paths, ctx.stato.key(), *identity,
            StoreSender::Reports{
                [](const QString& note) { logLine(LogLevel::Info, note); },
                [](const QString& problem) { logLine(LogLevel::Warning, problem); }},
            StoreSender::Timing{});
    }
    int made = kDone;
    const std::unique_ptr<EventPublisher> publisher = makePublisher(ctx, &made);
    if (made != kDone) return made;
    // The presence check: every CHECK minutes, or every --check-interval seconds (0: never).
    UnitSupervisor::Timing timing;
    int ticksPerCheck = ctx.stato.imp.MinutiCheck;
    if (ctx.inv.has("--check-interval")) {
        const int seconds = ctx.inv.value("--check-interval").toInt();
        timing.checkTickMs = std::max(seconds, 1) * 1000;
        ticksPerCheck = seconds > 0 ? 1 : 0;
    }
    UnitState unitState;
    UnitSupervisor live(*ctx.link, unitState,
                        std::make_shared<EventStore>(ctx.paths, ctx.stato.key()), ctx.stato.imp,
                        [ticksPerCheck] { return ticksPerCheck; }, now, timing);
    QObject::connect(&live, &UnitSupervisor::eventStored, &live,
                     [&](const QByteArray& line, const EventRow& row, const Status& stored,
                         bool added) {
                         const QString text = QString::fromLatin1(line).trimmed();
                         if (!stored) {
                             logLine(LogLevel::Error, text + QStringLiteral("  -  ") +
                                                          damagedFileMessage(stored.file(), u" "));
                             return;
                         }
                         // Committed: now sent, published and counted. A line the day file
                         // already held is no new event. The state file before the line:
                         // whoever reads the line may ask `status` at once.
                         if (added) {
                             if (sender) sender->dayChanged(dayKeyOf(row));
                             if (publisher) publisher->eventStored(row);
                             keep(state.eventStored(line, row.NumUte));
                         }
                         logLine(LogLevel::Info, text);
                     });
    QObject::connect(&live, &UnitSupervisor::connectionChanged, &live, [&](bool on) {
        keep(state.connection(on));
        if (publisher) publisher->unitConnected(on);
        if (on)
            logLine(LogLevel::Info, QStringLiteral("KVR220: ON"));
        else
            logLine(LogLevel::Warning, QStringLiteral("KVR220: OFF"));
    });
    QObject::connect(&live, &UnitSupervisor::dayFailed, &live, [](const Status& s) {
        logLine(LogLevel::Error, damagedFileMessage(s.file(), u" "));
    });

    QEventLoop loop;
    StopSignals stopSignals;
    bool stopping = false;
    QObject::connect(&stopSignals, &StopSignals::stopAsked, &loop, [&] {
        if (stopping) return;
        stopping = true;
        live.stop([&loop, &publisher] {
            if (publisher) publisher->stop();
            loop.quit();
        });
    });
    keep(state.started(QCoreApplication::applicationPid(),
                       storedEventsOf(ctx.paths, ctx.stato.key(), now().date())));
    logLine(LogLevel::Info, L(u"Cattura degli eventi avviata."));
    if (sender) sender->start();
    if (publisher) publisher->start();
    live.openToday(ConsoleWords::from(Lingua()).activated);
    live.lookForUnit();
    loop.exec();
    if (sender) sender->stop();
    keep(state.stopped());
    logLine(LogLevel::Info, L(u"Cattura degli eventi terminata."));
    return kDone;
}

}  // namespace kvr::cli
