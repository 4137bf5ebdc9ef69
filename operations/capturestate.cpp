/*
 * Keeps a running capture's state in a small JSON file and judges that file from a monitoring
 * check. CaptureStateWriter holds one CaptureState in memory; each of its calls changes it and
 * rewrites the whole file atomically through write(). started must come first, because it builds
 * the state anew and keeps only the last event an earlier file recorded. readCaptureState,
 * lockHolderRunning and assessCapture form the reading side: they combine the file with the port
 * lock's holder to decide the capture's health. Times are written as UTC ISO text and read back as
 * local time.
 */
#include "operations/capturestate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <signal.h>

#include <cerrno>
#endif

#include "base/fileops.h"
#include "db/database.h"
#include "events/eventline.h"

namespace kvr {

namespace {

// A state file is a few hundred bytes; anything much larger is no state file.
constexpr qint64 kMaxStateBytes = 64 * 1024;

// Times are kept in UTC: a change of the clock to or from summer time moves none of them.
QString timeText(const QDateTime& t) {
    // An invalid time becomes an empty string, which timeOf reads back as an invalid QDateTime.
    return t.isValid() ? t.toUTC().toString(Qt::ISODate) : QString();
}

QDateTime timeOf(const QJsonValue& v) {
    return QDateTime::fromString(v.toString(), Qt::ISODate).toLocalTime();
}

}  // namespace

QByteArray CaptureState::toJson() const {
    QJsonObject o;
    o[u"pid"] = pid;
    o[u"running"] = running;
    o[u"started"] = timeText(started);
    // JSON null when not yet known; fromJson takes only a bool, so null reads back as an empty
    // optional.
    o[u"connected"] = connected ? QJsonValue(*connected) : QJsonValue();
    o[u"connectionChanged"] = timeText(connectionChanged);
    o[u"lastEvent"] = lastEvent;
    o[u"lastUser"] = lastUser;
    o[u"lastEventStored"] = timeText(lastEventStored);
    o[u"day"] = day.isValid() ? day.toString(Qt::ISODate) : QString();
    o[u"eventsToday"] = eventsToday;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<CaptureState> CaptureState::fromJson(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    // Only pid and running are required; every other missing field reads as empty, invalid or
    // zero.
    if (!o.value(u"pid").isDouble() || !o.value(u"running").isBool()) return std::nullopt;
    CaptureState s;
    s.pid = o.value(u"pid").toInteger();
    s.running = o.value(u"running").toBool();
    s.started = timeOf(o.value(u"started"));
    if (o.value(u"connected").isBool()) s.connected = o.value(u"connected").toBool();
    s.connectionChanged = timeOf(o.value(u"connectionChanged"));
    s.lastEvent = o.value(u"lastEvent").toString();
    s.lastUser = o.value(u"lastUser").toString();
    s.lastEventStored = timeOf(o.value(u"lastEventStored"));
    s.day = QDate::fromString(o.value(u"day").toString(), Qt::ISODate);
    s.eventsToday = o.value(u"eventsToday").toInt();
    return s;
}

CaptureStateWriter::CaptureStateWriter(AppPaths paths, std::function<QDateTime()> now)
    : paths_(std::move(paths)), now_(std::move(now)) {}

Status CaptureStateWriter::started(qint64 pid, int storedToday) {
    CaptureState fresh;
    // connected and connectionChanged are not carried over: connected stays empty until
    // connection() is first called.
    if (const std::optional<CaptureState> earlier = readCaptureState(paths_)) {
        fresh.lastEvent = earlier->lastEvent;
        fresh.lastUser = earlier->lastUser;
        fresh.lastEventStored = earlier->lastEventStored;
    }
    fresh.pid = pid;
    fresh.running = true;
    fresh.started = now_();
    fresh.day = fresh.started.date();
    fresh.eventsToday = storedToday;
    state_ = fresh;
    return write();
}

Status CaptureStateWriter::connection(bool connected) {
    // An unchanged value writes nothing; the first call always writes, because an empty optional
    // equals no bool.
    if (state_.connected == connected) return Status::ok();
    state_.connected = connected;
    state_.connectionChanged = now_();
    return write();
}

Status CaptureStateWriter::eventStored(const QByteArray& line, const QString& numUte) {
    const QDateTime now = now_();
    // The first event of a new day: the day file is a new one.
    if (now.date() != state_.day) {
        state_.day = now.date();
        state_.eventsToday = 0;
    }
    ++state_.eventsToday;
    // Latin-1 text with the line ending and surrounding spaces trimmed.
    state_.lastEvent = QString::fromLatin1(line).trimmed();
    state_.lastUser = numUte;
    state_.lastEventStored = now;
    return write();
}

Status CaptureStateWriter::stopped() {
    // Everything else stays, so a check still sees the last event and the day's count.
    state_.running = false;
    return write();
}

Status CaptureStateWriter::write() {
    return writeFileAtomic(paths_.path(kCaptureState), state_.toJson());
}

int storedEventsOf(const AppPaths& paths, const DbKey& key, const QDate& day) {
    const QString file = paths.path(dayFilePath(dayKey(day.day(), day.month(), day.year())));
    if (!QFile::exists(file)) return 0;
    Status s;
    const auto db = Database::OpenDatabase(file, key, &s, OpenMode::ReadOnly);
    QString count;
    // A file that cannot be opened or queried counts as empty, just like a missing one.
    if (!db || !db->QueryValue({QStringLiteral("SELECT count(*) FROM Eventi")}, &count)) return 0;
    return count.toInt();
}

std::optional<CaptureState> readCaptureState(const AppPaths& paths) {
    QFile file(paths.path(kCaptureState));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // At most 64 KiB is read; a larger file arrives cut short, fails to parse and gives nothing.
    return CaptureState::fromJson(file.read(kMaxStateBytes));
}

bool lockHolderRunning(const LockHolder& holder) {
    // A process on another computer cannot be checked here, so it counts as not running.
    if (holder.pid <= 0 || holder.host != QSysInfo::machineHostName()) return false;
#ifdef Q_OS_UNIX
    // The process of another user is there too: only it may not be sent signals.
    if (::kill(pid_t(holder.pid), 0) != 0 && errno != EPERM) return false;
    // A number taken again by another program since: its name tells (where it may be read).
    QFile comm(QStringLiteral("/proc/%1/comm").arg(holder.pid));
    // Where /proc cannot be read, the name check is skipped and the process counts as running.
    if (comm.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        // The kernel keeps 15 characters of a name.
        if (!name.isEmpty() && !holder.program.startsWith(name)) return false;
    }
#endif
    // Outside Unix, any positive pid on this host counts as running.
    return true;
}

CaptureReport assessCapture(const std::optional<CaptureState>& state,
                            const std::optional<LockHolder>& holder, bool holderRunning,
                            const QDateTime& now, int maxSilenceMinutes) {
    CaptureReport r;
    r.state = state;
    r.holder = holder;
    r.holderRunning = holder && holderRunning;
    // A port held by a process the state file does not name, such as the window program or a
    // download, leaves the report NotRunning.
    if (!state || !state->running || !r.holderRunning || holder->pid != state->pid) return r;

    r.eventsToday = state->day == now.date() ? state->eventsToday : 0;
    const QDateTime since =
        state->lastEventStored.isValid() ? state->lastEventStored : state->started;
    // A negative span, as after the clock moved back, counts as 0; whole minutes round down, so
    // 150 s gives 2.
    if (since.isValid()) r.silentMinutes = std::max<qint64>(since.secsTo(now), 0) / 60;
    // Silent compares seconds: with a 10-minute limit, 601 s is Silent while silentMinutes still
    // shows 10.
    if (!state->connected.value_or(false))
        r.health = CaptureHealth::NotConnected;
    else if (maxSilenceMinutes > 0 && since.isValid() &&
             since.secsTo(now) > qint64(maxSilenceMinutes) * 60)
        r.health = CaptureHealth::Silent;
    else
        r.health = CaptureHealth::Capturing;
    return r;
}

}  // namespace kvr
