// kvr220-cli status: what the capture of the folder is doing, for a person or a monitoring
// check. It reads the capture's state file and the port lock (operations/capturestate.h) and
// nothing else: the port and the day files stay the capture's.

#include <QJsonDocument>
#include <QJsonObject>

#include "base/lingua.h"
#include "cli/commands.h"
#include "operations/capturestate.h"

namespace kvr::cli {

namespace {

// The exit codes of a monitoring check.
constexpr int kCapturing = 0;
constexpr int kNotCapturing = 1;  // not connected, or silent for too long
constexpr int kNoCapture = 3;

int exitCodeOf(CaptureHealth health) {
    switch (health) {
        case CaptureHealth::Capturing:
            return kCapturing;
        case CaptureHealth::NotConnected:
        case CaptureHealth::Silent:
            return kNotCapturing;
        case CaptureHealth::NotRunning:
            break;
    }
    return kNoCapture;
}

const char* healthName(CaptureHealth health) {
    switch (health) {
        case CaptureHealth::Capturing:
            return "capturing";
        case CaptureHealth::NotConnected:
            return "not-connected";
        case CaptureHealth::Silent:
            return "silent";
        case CaptureHealth::NotRunning:
            break;
    }
    return "not-running";
}

// A time as the PC shows it, for a person.
QString shown(const QDateTime& t) {
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A time with its offset from UTC, for a program; null when there is none.
QJsonValue jsonTime(const QDateTime& t) {
    if (!t.isValid()) return QJsonValue();
    const QDateTime local = t.toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QByteArray json(const CaptureReport& r) {
    QJsonObject o;
    const bool running = r.health != CaptureHealth::NotRunning;
    o[u"status"] = QLatin1String(healthName(r.health));
    o[u"capturing"] = running;
    o[u"pid"] = running ? QJsonValue(r.state->pid) : QJsonValue();
    o[u"started"] = running ? jsonTime(r.state->started) : QJsonValue();
    o[u"connected"] =
        running && r.state->connected ? QJsonValue(*r.state->connected) : QJsonValue();
    o[u"connectionChanged"] = running ? jsonTime(r.state->connectionChanged) : QJsonValue();
    // The last event is the folder's, also when no capture runs now.
    const bool event = r.state && r.state->lastEventStored.isValid();
    o[u"lastEvent"] = event ? QJsonValue(r.state->lastEvent) : QJsonValue();
    o[u"lastUser"] = event ? QJsonValue(r.state->lastUser) : QJsonValue();
    o[u"lastEventStored"] = event ? jsonTime(r.state->lastEventStored) : QJsonValue();
    o[u"eventsToday"] = r.eventsToday;
    o[u"silentMinutes"] = r.silentMinutes ? QJsonValue(*r.silentMinutes) : QJsonValue();
    QJsonValue holder;
    if (r.holder) {
        QJsonObject h;
        h[u"pid"] = r.holder->pid;
        h[u"program"] = r.holder->program;
        h[u"host"] = r.holder->host;
        h[u"running"] = r.holderRunning;
        holder = h;
    }
    o[u"portHolder"] = holder;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

void text(const CaptureReport& r) {
    const std::optional<CaptureState>& s = r.state;
    if (r.health == CaptureHealth::NotRunning) {
        say(L(u"Nessuna cattura in corso."));
        // Another program may hold the port: the window program, a download.
        if (r.holder && r.holderRunning) say(lockHeldMessage(*r.holder));
    } else {
        say(L(u"Cattura in corso: processo %1, avviata il %2")
                .arg(QString::number(s->pid), shown(s->started)));
        if (s->connected)
            say(L(u"KVR220: %1 dal %2")
                    .arg(*s->connected ? QStringLiteral("ON") : QStringLiteral("OFF"),
                         shown(s->connectionChanged)));
        else
            say(L(u"Il KVR220 non è ancora stato cercato."));
    }
    if (s && s->lastEventStored.isValid())
        say(L(u"Ultimo evento archiviato: %1  %2").arg(shown(s->lastEventStored), s->lastEvent));
    else
        say(L(u"Nessun evento archiviato."));
    if (r.health == CaptureHealth::NotRunning) return;
    say(L(u"Eventi di oggi: %1").arg(r.eventsToday));
    if (r.health == CaptureHealth::Silent)
        say(L(u"Nessun evento archiviato da %1 minuti.").arg(*r.silentMinutes));
}

}  // namespace

int status(Context& ctx) {
    const PortLock lock(ctx.paths);
    const std::optional<LockHolder> holder = lock.holder();
    const CaptureReport report =
        assessCapture(readCaptureState(ctx.paths), holder, holder && lockHolderRunning(*holder),
                      QDateTime::currentDateTime(), ctx.inv.value("--max-silence").toInt());
    if (ctx.inv.has("--json"))
        say(QString::fromUtf8(json(report)).trimmed());
    else
        text(report);
    return exitCodeOf(report.health);
}

}  // namespace kvr::cli
