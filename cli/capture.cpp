// kvr220-cli capture: the live capture as a service. One line on standard output for each event
// stored and each change of the connection, until SIGTERM, SIGINT or SIGHUP.

#include <QDateTime>
#include <QEventLoop>
#include <algorithm>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "cli/commands.h"
#include "cli/stopsignals.h"
#include "events/eventstore.h"
#include "link/console.h"
#include "operations/livecapture.h"

namespace kvr::cli {

namespace {

// The PC's date and time in front of each line of the log.
QString stamped(const QString& text) {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text;
}

CaptureTiming timingOf(const Context& ctx) {
    CaptureTiming timing;
    if (ctx.inv.has("--check-interval")) {
        const int seconds = ctx.inv.value("--check-interval").toInt();
        timing.checkTickMs = std::max(seconds, 1) * 1000;
        timing.checkTicks = seconds > 0 ? 1 : 0;
    } else {
        timing.checkTicks = ctx.stato.imp.MinutiCheck;
    }
    return timing;
}

}  // namespace

int capture(Context& ctx) {
    CaptureReports reports;
    reports.eventStored = [](const QByteArray& line, const QString&, const Status& stored) {
        const QString text = QString::fromLatin1(line).trimmed();
        say(stamped(stored ? text
                           : text + QStringLiteral("  -  ") +
                                 damagedFileMessage(stored.file(), u" ")));
    };
    reports.connection = [](bool on) {
        say(stamped(on ? QStringLiteral("KVR220: ON") : QStringLiteral("KVR220: OFF")));
    };
    reports.dayFailed = [](const Status& s) {
        complain(stamped(damagedFileMessage(s.file(), u" ")));
    };
    LiveCapture live(
        *ctx.link, std::make_shared<EventStore>(ctx.paths, ctx.stato.chiave()), ctx.stato.imp,
        ConsoleWords::from(Lingua()).activated, [] { return QDateTime::currentDateTime(); },
        timingOf(ctx), reports);

    QEventLoop loop;
    StopSignals stopSignals;
    bool stopping = false;
    QObject::connect(&stopSignals, &StopSignals::stopAsked, &loop, [&] {
        if (stopping) return;
        stopping = true;
        live.stop([&loop] { loop.quit(); });
    });
    say(stamped(L(u"Cattura degli eventi avviata.")));
    live.start();
    loop.exec();
    say(stamped(L(u"Cattura degli eventi terminata.")));
    return kDone;
}

}  // namespace kvr::cli
