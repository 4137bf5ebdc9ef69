// kvr220-cli capture: the live capture as a service. One line on standard output for each event
// stored and each change of the connection, until SIGTERM, SIGINT or SIGHUP. With --mqtt, each
// event committed to its day file is published to an MQTT broker as well (cli/publishing.h),
// by a publisher on its own thread that the capture only tells what it stored.

#include <QDateTime>
#include <QEventLoop>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "cli/commands.h"
#include "cli/publishing.h"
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
    UnitState state;
    UnitSupervisor live(*ctx.link, state,
                        std::make_shared<EventStore>(ctx.paths, ctx.stato.chiave()),
                        ctx.stato.imp, [ticksPerCheck] { return ticksPerCheck; },
                        [] { return QDateTime::currentDateTime(); }, timing);
    QObject::connect(
        &live, &UnitSupervisor::eventStored, &live,
        [&publisher](const QByteArray& line, const EventRow& row, const Status& stored,
                     bool added) {
            // Committed first, then published; an event the file already held is no new one.
            if (publisher && stored && added) publisher->eventStored(row);
            const QString text = QString::fromLatin1(line).trimmed();
            say(stamped(stored ? text
                               : text + QStringLiteral("  -  ") +
                                     damagedFileMessage(stored.file(), u" ")));
        });
    QObject::connect(&live, &UnitSupervisor::connectionChanged, &live, [&publisher](bool on) {
        if (publisher) publisher->unitConnected(on);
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
        live.stop([&loop, &publisher] {
            if (publisher) publisher->stop();
            loop.quit();
        });
    });
    say(stamped(L(u"Cattura degli eventi avviata.")));
    if (publisher) publisher->start();
    live.openToday(ConsoleWords::from(Lingua()).activated);
    live.lookForUnit();
    loop.exec();
    say(stamped(L(u"Cattura degli eventi terminata.")));
    return kDone;
}

}  // namespace kvr::cli
