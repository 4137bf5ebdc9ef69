#include "sim/simunit.h"

#include <algorithm>

namespace kvr::sim {

namespace {

// Garbage is what the PC reads when the two ends of the line run at different speeds. It is
// drawn from bytes that can never form a console token or a word: the upper half of the byte
// range and three harmless punctuation marks.
constexpr char kGarbagePunctuation[] = {'~', '^', '`'};
constexpr int kGarbageAlphabet = 128 + int(sizeof kGarbagePunctuation);

char garbageByte(int index) {
    return index < 128 ? char(0x80 + index) : kGarbagePunctuation[index - 128];
}

QDateTime asUtc(const QDateTime& reading) {
    return QDateTime(reading.date(), reading.time(), Qt::UTC);
}

}  // namespace

QString levelName(Level level) {
    switch (level) {
        case Level::Top:
            return QStringLiteral("top");
        case Level::Prompt:
            return QStringLiteral("prompt");
        case Level::Main:
            return QStringLiteral("main");
        case Level::Settings:
            return QStringLiteral("settings");
        case Level::Listings:
            return QStringLiteral("listings");
        case Level::Listed:
            return QStringLiteral("listed");
        case Level::DateQuestion:
            return QStringLiteral("date-question");
        case Level::DateEntry:
            return QStringLiteral("date-entry");
        case Level::TimeQuestion:
            return QStringLiteral("time-question");
        case Level::TimeEntry:
            return QStringLiteral("time-entry");
        case Level::BaudQuestion:
            return QStringLiteral("baud-question");
        case Level::BaudChoice:
            return QStringLiteral("baud-choice");
        case Level::PasswordQuestion:
            return QStringLiteral("password-question");
        case Level::NewPassword:
            return QStringLiteral("new-password");
        case Level::ConfirmPassword:
            return QStringLiteral("confirm-password");
        case Level::PasswordSet:
            return QStringLiteral("password-set");
        case Level::Continue:
            return QStringLiteral("continue");
    }
    return {};
}

SimUnit::SimUnit(SimConfig config)
    : config_(std::move(config)),
      texts_(&consoleTexts(config_.language)),
      password_(config_.password),
      speed_(config_.speed),
      stored_(config_.events),
      garbageRng_(config_.seed),
      liveRng_(config_.seed + 1),
      piecesRng_(config_.seed + 2),
      hostBaud_(config_.speed),
      silentFrom_(config_.silentFrom),
      silentAfterBytes_(config_.silentAfterBytes) {
    clockBase_ = config_.clock.isValid()
                     ? asUtc(config_.clock)
                     : QDateTime(QDate(2026, 5, 12), QTime(14, 23, 45), Qt::UTC);
    for (const GarbageBurst& burst : config_.garbage) injectGarbage(burst.bytes, burst.atMs);
    if (config_.liveEveryMs > 0) setLiveInterval(config_.liveEveryMs);
}

void SimUnit::receive(const QByteArray& bytes, qint64 nowMs, int hostBaud) {
    runUntil(nowMs);
    now_ = nowMs;
    hostBaud_ = hostBaud;
    for (char c : bytes) {
        ++received_;
        if (silentAfterBytes_ >= 0 && received_ > silentAfterBytes_) mute_ = true;
        if (hostBaud != speed_) {
            // Wrong speed: the byte means nothing to the console, and what the unit prints
            // in return (its error beep, a bit of echo) reaches the PC scrambled.
            if (!mute_) {
                enqueue(garbage(1 + int(garbageRng_() % 2)), now_ + config_.slowMs);
            }
            continue;
        }
        expireSession(nowMs);
        lastKeyMs_ = nowMs;
        key(c);
    }
}

QByteArray SimUnit::takeOutput(qint64 nowMs) {
    runUntil(nowMs);
    QByteArray out;
    while (!output_.isEmpty() && output_.first().dueMs <= nowMs) {
        out += output_.takeFirst().bytes;
    }
    return out;
}

std::optional<qint64> SimUnit::nextOutputAt() const {
    std::optional<qint64> next;
    const auto consider = [&next](qint64 at) { next = next ? std::min(*next, at) : at; };
    if (!output_.isEmpty()) consider(output_.first().dueMs);
    if (!scheduled_.empty()) consider(scheduled_.begin()->first);
    if (liveEveryMs_ > 0) consider(liveNextMs_);
    if (autoResetAtMs_) consider(*autoResetAtMs_);
    return next;
}

void SimUnit::scheduleLiveEvent(const SimEvent& event, qint64 atMs) {
    scheduled_.emplace(atMs, Scheduled{event, 0});
}

void SimUnit::setLiveInterval(qint64 everyMs, qint64 fromMs) {
    liveEveryMs_ = std::max<qint64>(everyMs, 0);
    liveNextMs_ = fromMs + liveEveryMs_;
}

void SimUnit::injectGarbage(int bytes, qint64 atMs) {
    if (bytes > 0) scheduled_.emplace(atMs, Scheduled{std::nullopt, bytes});
}

void SimUnit::reset(qint64 nowMs) {
    runUntil(nowMs);
    pressReset(nowMs);
}

void SimUnit::pressReset(qint64 nowMs) {
    now_ = nowMs;
    autoResetAtMs_.reset();
    if (pendingSpeed_) speed_ = *pendingSpeed_;
    pendingSpeed_.reset();
    level_ = Level::Top;
    entry_.clear();
    newPassword_.clear();
    // What was on the line already reaches the PC; what the unit had still to send does not.
    output_.erase(std::remove_if(output_.begin(), output_.end(),
                                 [nowMs](const Chunk& c) { return c.dueMs > nowMs; }),
                  output_.end());
    lastDueMs_ = std::min(lastDueMs_, nowMs);
}

void SimUnit::setSilent(bool silent) {
    mute_ = silent;
    if (!silent) {
        silentFrom_ = Stage::None;
        silentAfterBytes_ = -1;
    }
}

QDateTime SimUnit::unitClock(qint64 nowMs) const {
    return clockBase_.addMSecs(nowMs - clockBaseMs_);
}

void SimUnit::setClock(const QDateTime& value, qint64 atMs) {
    clockBase_ = asUtc(value);
    clockBaseMs_ = atMs;
}

// Handles, in time order, everything scheduled up to `nowMs`: live events, garbage bursts,
// the random live events and a reset the unit does by itself.
void SimUnit::runUntil(qint64 nowMs) {
    for (;;) {
        const bool haveScheduled = !scheduled_.empty() && scheduled_.begin()->first <= nowMs;
        const bool haveLive = liveEveryMs_ > 0 && liveNextMs_ <= nowMs;
        const bool haveReset = autoResetAtMs_ && *autoResetAtMs_ <= nowMs;
        if (!haveScheduled && !haveLive && !haveReset) break;
        if (haveReset && (!haveScheduled || *autoResetAtMs_ <= scheduled_.begin()->first) &&
            (!haveLive || *autoResetAtMs_ <= liveNextMs_)) {
            pressReset(*autoResetAtMs_);
        } else if (haveScheduled && (!haveLive || scheduled_.begin()->first <= liveNextMs_)) {
            const auto first = scheduled_.begin();
            const qint64 at = first->first;
            const Scheduled item = first->second;
            scheduled_.erase(first);
            now_ = at;
            if (item.event) {
                happen(*item.event, at);
            } else if (!mute_) {
                enqueue(garbage(item.garbage), at);
            }
        } else {
            now_ = liveNextMs_;
            happen(randomEvent(), liveNextMs_);
            liveNextMs_ += liveEveryMs_;
        }
    }
}

// A session left alone for too long falls back to "]" without a word.
void SimUnit::expireSession(qint64 atMs) {
    if (config_.sessionTimeoutMs <= 0 || level_ == Level::Top) return;
    if (atMs - lastKeyMs_ < config_.sessionTimeoutMs) return;
    level_ = Level::Top;
    entry_.clear();
    newPassword_.clear();
}

// An access at the unit: always stored; printed only when nobody is in a session.
void SimUnit::happen(SimEvent event, qint64 atMs) {
    expireSession(atMs);
    if (event.day == 0) {
        const QDateTime stamp = unitClock(atMs);
        event.day = stamp.date().day();
        event.month = stamp.date().month();
        event.time = QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second());
    }
    stored_.append(event);
    if (level_ != Level::Top || mute_) return;
    QByteArray line = eventLine(*texts_, event) + "\r\n";
    if (hostBaud_ != speed_) line = garbage(int(line.size()));
    enqueue(line, atMs);
}

// A user of the configuration (or, without users, a made-up one) at a random channel; the
// channel opens when the user is enabled and has the right on it.
SimEvent SimUnit::randomEvent() {
    SimEvent event;
    const int channel = int(liveRng_() % 4);
    if (!config_.users.isEmpty()) {
        const SimUser& user = config_.users.at(int(liveRng_() % config_.users.size()));
        event.user = user.number;
        if (user.enabled) {
            event.channel = char('A' + channel);
            event.activated = user.rights.at(channel);
        }
    } else {
        event.user = QString::number(1 + liveRng_() % 50).rightJustified(4, u'0');
        event.channel = char('A' + channel);
        event.activated = liveRng_() % 2 == 0;
    }
    return event;
}

// Every answer of the console goes through here, tagged with the step that gives it, so that
// the silence faults can cut the unit off at that step.
void SimUnit::say(Stage stage, const QByteArray& text) {
    if (mute_) return;
    if (stage != Stage::None && stage == silentFrom_) {
        mute_ = true;
        return;
    }
    enqueue(text, now_ + config_.slowMs);
}

// Output leaves in order: nothing falls due before what was queued earlier. In pieces, each
// piece falls due a gap after the one before.
void SimUnit::enqueue(const QByteArray& bytes, qint64 dueMs) {
    if (bytes.isEmpty()) return;
    dueMs = std::max(dueMs, lastDueMs_);
    if (!config_.pieces) {
        append(bytes, dueMs);
        return;
    }
    const Pieces& p = *config_.pieces;
    for (qsizetype at = 0; at < bytes.size();) {
        if (at > 0) dueMs += draw(p.minGapMs, p.maxGapMs);
        const int n = draw(p.minBytes, p.maxBytes);
        append(bytes.mid(at, n), dueMs);
        at += n;
    }
}

void SimUnit::append(const QByteArray& bytes, qint64 dueMs) {
    lastDueMs_ = dueMs;
    if (!output_.isEmpty() && output_.last().dueMs == dueMs) {
        output_.last().bytes += bytes;
    } else {
        output_.append({dueMs, bytes});
    }
}

int SimUnit::draw(int low, int high) {
    return high > low ? low + int(piecesRng_() % quint32(high - low + 1)) : low;
}

QByteArray SimUnit::garbage(int count) {
    QByteArray bytes;
    bytes.reserve(count);
    for (int i = 0; i < count; ++i) {
        bytes += garbageByte(int(garbageRng_() % kGarbageAlphabet));
    }
    return bytes;
}

}  // namespace kvr::sim
