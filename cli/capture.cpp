// kvr220-cli capture: the live capture as a service. One line for each event stored and each
// change of the connection (logLine: to the journal with its level under systemd), until SIGTERM
// or SIGINT; the state file beside the day files says the same to `kvr220-cli status`.

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <algorithm>
#include <utility>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "cli/commands.h"
#include "cli/stopsignals.h"
#include "events/eventstore.h"
#include "link/console.h"
#include "operations/capturestate.h"
#include "operations/livecapture.h"

namespace kvr::cli {

namespace {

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
    const auto now = [] { return QDateTime::currentDateTime(); };
    CaptureStateWriter state(ctx.paths, now);
    // A state file that cannot be written is said once; the capture goes on without it.
    bool stateFailed = false;
    const auto keep = [&](const Status& written) {
        if (written || std::exchange(stateFailed, true)) return;
        logLine(LogLevel::Error,
                L(u"Impossibile scrivere il file:") + u' ' + ctx.paths.path(kCaptureState));
    };
    CaptureReports reports;
    reports.eventStored = [&](const QByteArray& line, const QString& numUte, const Status& stored) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (!stored) {
            logLine(LogLevel::Error,
                    text + QStringLiteral("  -  ") + damagedFileMessage(stored.file(), u" "));
            return;
        }
        logLine(LogLevel::Info, text);
        keep(state.eventStored(line, numUte));
    };
    reports.connection = [&](bool on) {
        if (on)
            logLine(LogLevel::Info, QStringLiteral("KVR220: ON"));
        else
            logLine(LogLevel::Warning, QStringLiteral("KVR220: OFF"));
        keep(state.connection(on));
    };
    reports.dayFailed = [](const Status& s) {
        logLine(LogLevel::Error, damagedFileMessage(s.file(), u" "));
    };
    LiveCapture live(*ctx.link, std::make_shared<EventStore>(ctx.paths, ctx.stato.chiave()),
                     ctx.stato.imp, ConsoleWords::from(Lingua()).activated, now, timingOf(ctx),
                     reports);

    QEventLoop loop;
    StopSignals stopSignals;
    bool stopping = false;
    QObject::connect(&stopSignals, &StopSignals::stopAsked, &loop, [&] {
        if (stopping) return;
        stopping = true;
        live.stop([&loop] { loop.quit(); });
    });
    keep(state.started(QCoreApplication::applicationPid(),
                       storedEventsOf(ctx.paths, ctx.stato.chiave(), now().date())));
    logLine(LogLevel::Info, L(u"Cattura degli eventi avviata."));
    live.start();
    loop.exec();
    keep(state.stopped());
    logLine(LogLevel::Info, L(u"Cattura degli eventi terminata."));
    return kDone;
}

}  // namespace kvr::cli
