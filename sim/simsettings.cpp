/*
 * Turns the text settings of the simulated unit into a SimConfig. loadSettingsFile reads a file of
 * "key=value" lines and hands each one to applySetting. applySetting picks a parser by the exact
 * key, then either writes the parsed value into the config or returns a Code::Protocol status
 * naming the key and the value. The helpers in the anonymous namespace each check one field and
 * return an empty optional on bad input, which the caller turns into an error. The config is
 * changed in place, so lines applied before an error stay applied.
 */
#include "sim/simsettings.h"

#include <QFile>
#include <QRegularExpression>

namespace kvr::sim {

namespace {

Status bad(const QString& key, const QString& value) {
    return {Code::Protocol, QStringLiteral("bad value \"%1\" for %2").arg(value, key)};
}

// Turns decimal seconds into milliseconds, rounded to the nearest: "1.5" gives 1500, and "0.0004"
// gives 0 because 0.4 + 0.5 is truncated. Negative or non-numeric text is rejected.
std::optional<qint64> seconds(const QString& text) {
    bool ok = false;
    const double s = text.trimmed().toDouble(&ok);
    if (!ok || s < 0) return std::nullopt;
    return qint64(s * 1000.0 + 0.5);
}

// Reads a channel letter in any case: "-" gives 0 (no channel) and "b" gives the Latin-1 code of
// 'B'. Anything else, empty text included, is rejected.
std::optional<int> channelOf(const QString& text) {
    const QString c = text.trimmed().toUpper();
    if (c == u"-") return 0;
    if (c.size() == 1 && c[0] >= u'A' && c[0] <= u'D') return c[0].toLatin1();
    return std::nullopt;
}

std::optional<bool> flagOf(const QString& text) {
    const QString t = text.trimmed();
    if (t == u"1") return true;
    if (t == u"0") return false;
    return std::nullopt;
}

// Only the length is checked, so any four characters pass as a user number.
bool isFourChars(const QString& number) {
    return number.size() == 4;
}

// "all", "3", "3x2", each optionally followed by ",kept".
std::optional<EchoFault> parseEchoFault(const QString& text) {
    // "3x2,kept" gives position 3, times 2 and kept; "all" gives position 0 and times -1. In the
    // console's echoDropped, position 0 matches every character, position 3 only the third of an
    // entry, and times -1 means no limit. The text is not case-folded, so "all" must be lower
    // case.
    static const QRegularExpression form(QStringLiteral("^(all|\\d+)(?:x(\\d+))?(,kept)?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    EchoFault fault;
    fault.position = m.captured(1) == u"all" ? 0 : m.captured(1).toInt();
    fault.times = m.captured(2).isEmpty() ? -1 : m.captured(2).toInt();
    fault.kept = !m.captured(3).isEmpty();
    return fault;
}

// "MIN-MAX:GAP" or "MIN-MAX:GAPMIN-GAPMAX"; a single number stands for a range of one.
std::optional<Pieces> parsePieces(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d+)(?:-(\\d+))?:(\\d+)(?:-(\\d+))?$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    // Gives the upper bound of a range: group `at` when it was given, else the lower bound in
    // group `low`. So "5-10:20" gives 5 to 10 bytes with a gap of 20 to 20.
    const auto upper = [&](int low, int at) {
        return m.captured(at).isEmpty() ? m.captured(low).toInt() : m.captured(at).toInt();
    };
    Pieces p;
    p.minBytes = m.captured(1).toInt();
    p.maxBytes = upper(1, 2);
    p.minGapMs = m.captured(3).toInt();
    p.maxGapMs = upper(3, 4);
    // Each piece needs at least one byte and neither range may be inverted; a gap of 0 is allowed.
    if (p.minBytes < 1 || p.maxBytes < p.minBytes || p.maxGapMs < p.minGapMs) return std::nullopt;
    return p;
}

// Names match exactly, case included.
std::optional<Stage> stageOf(const QString& name) {
    static const QList<std::pair<QString, Stage>> names = {
        {QStringLiteral("none"), Stage::None},           {QStringLiteral("wake"), Stage::Wake},
        {QStringLiteral("password"), Stage::Password},   {QStringLiteral("login"), Stage::Login},
        {QStringLiteral("menu"), Stage::Menu},           {QStringLiteral("list"), Stage::List},
        {QStringLiteral("date-entry"), Stage::DateEntry}};
    for (const auto& [n, stage] : names) {
        if (n == name) return stage;
    }
    return std::nullopt;
}

Status applySilentFrom(SimConfig& config, const QString& value) {
    // There are two forms: "bytes:N" sets the byte count, and any other value must be a stage
    // name. Each form writes only its own field, so setting one does not clear the other.
    if (value.startsWith(u"bytes:")) {
        bool ok = false;
        const int n = value.mid(6).toInt(&ok);
        if (!ok || n < 0) return bad(QStringLiteral("silent-from"), value);
        config.silentAfterBytes = n;
        return Status::ok();
    }
    const auto stage = stageOf(value);
    if (!stage) return bad(QStringLiteral("silent-from"), value);
    config.silentFrom = *stage;
    return Status::ok();
}

}  // namespace

// Reads "number,rights,state[,name]", e.g. "0001,SNSN,A,ROSSI MARIO". The user is rejected if
// there are fewer than three fields, the number is not four characters, the rights are not four
// characters, or the state is not one character.
std::optional<SimUser> parseUser(const QString& text) {
    const QStringList parts = text.split(u',');
    if (parts.size() < 3) return std::nullopt;
    SimUser user;
    user.number = parts[0].trimmed();
    const QString rights = parts[1].trimmed().toUpper();
    const QString state = parts[2].trimmed().toUpper();
    if (!isFourChars(user.number) || rights.size() != 4 || state.size() != 1) return std::nullopt;
    // Each rights letter is upper-cased first. S, Y, O, X or 1 sets the right; N, 0 or - leaves it
    // unchanged; any other letter rejects the whole user.
    for (int i = 0; i < 4; ++i) {
        if (QStringLiteral("SYOX1").contains(rights[i])) {
            user.rights[i] = true;
        } else if (!QStringLiteral("N0-").contains(rights[i])) {
            return std::nullopt;
        }
    }
    // A, E, V or 1 enables the user, and D, I, B or 0 disables it.
    if (QStringLiteral("AEV1").contains(state)) {
        user.enabled = true;
    } else if (QStringLiteral("DIB0").contains(state)) {
        user.enabled = false;
    } else {
        return std::nullopt;
    }
    // Everything after the third comma is the name, joined back with commas, so a name may contain
    // commas or be empty.
    user.name = parts.mid(3).join(u',').trimmed();
    return user;
}

std::optional<SimEvent> parseStoredEvent(const QString& text) {
    // Reads "dd/mm hh:mm:ss,user,channel,flag", e.g. "12/05 14:23:45,0007,B,1". No year is kept,
    // and the day is only checked against 1 to 31, so 31/02 passes.
    static const QRegularExpression form(
        QStringLiteral("^(\\d\\d)/(\\d\\d) (\\d\\d:\\d\\d:\\d\\d),([^,]{4}),([A-Da-d-]),([01])$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    SimEvent event;
    event.day = m.captured(1).toInt();
    event.month = m.captured(2).toInt();
    event.time = QTime::fromString(m.captured(3), QStringLiteral("HH:mm:ss"));
    event.user = m.captured(4);
    // The pattern allows only A-D, a-d or -, so channelOf always has a value here.
    event.channel = char(*channelOf(m.captured(5)));
    // A flag of 1 on channel "-" still gives an event that is not activated.
    event.activated = m.captured(6) == u"1" && event.channel != 0;
    if (event.day < 1 || event.day > 31 || event.month < 1 || event.month > 12 ||
        !event.time.isValid()) {
        return std::nullopt;
    }
    return event;
}

// Takes two or three words: user, channel and an optional flag. Without a flag the event is an
// activation: {"0007","B"} is activated, while {"0007","-"} is not, because channel 0 never
// activates.
std::optional<SimEvent> parseLiveEvent(const QStringList& words) {
    if (words.size() < 2 || words.size() > 3 || !isFourChars(words[0])) return std::nullopt;
    const auto channel = channelOf(words[1]);
    const auto activated = words.size() == 3 ? flagOf(words[2]) : std::optional(true);
    if (!channel || !activated) return std::nullopt;
    SimEvent event;
    event.user = words[0];
    event.channel = char(*channel);
    event.activated = *activated && *channel != 0;
    return event;
}

// Handles the escapes \r, \n, \t, \b, \e (ESC, 0x1b) and \xHH with two hex digits. Any other
// escaped character stands for itself, so a doubled backslash gives one backslash. A backslash at
// the very end is kept as it is.
QByteArray unescape(const QString& text) {
    const QByteArray in = text.toLatin1();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        const char e = in[++i];
        switch (e) {
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'b':
                out += '\b';
                break;
            case 'e':
                out += '\x1b';
                break;
            case 'x': {
                bool ok = false;
                const int v = in.mid(i + 1, 2).toInt(&ok, 16);
                // Both hex digits must be present. For "\x4" at the end of the text, i + 2 is not
                // below the size, so the literal "\x" is written and the "4" is copied on the next
                // pass.
                if (ok && i + 2 < in.size()) {
                    out += char(v);
                    i += 2;
                } else {
                    out += "\\x";
                }
                break;
            }
            default:
                out += e;
                break;
        }
    }
    return out;
}

Status applySetting(SimConfig& config, const QString& key, const QString& rawValue) {
    // Every value is trimmed except password and prompt, which use the raw text so leading and
    // trailing spaces count.
    const QString value = rawValue.trimmed();
    bool ok = false;
    if (key == u"language") {
        static const QStringList names = {QStringLiteral("it"), QStringLiteral("fr"),
                                          QStringLiteral("en")};
        // Accepts 1 to 3, or a name whose first two letters are it, fr or en in any case, so
        // "English" gives 3. A number outside 1 to 3 is rejected rather than tried as a name.
        const int n = names.indexOf(value.left(2).toLower());
        const int number = value.toInt(&ok);
        if (ok && number >= 1 && number <= 3) {
            config.language = number;
        } else if (!ok && n >= 0) {
            config.language = n + 1;
        } else {
            return bad(key, value);
        }
    } else if (key == u"password") {
        if (rawValue.size() != 8) return bad(key, rawValue);
        config.password = rawValue.toLatin1();
    } else if (key == u"speed") {
        const int speed = value.toInt(&ok);
        if (!ok || (speed != 1200 && speed != 2400 && speed != 4800 && speed != 9600)) {
            return bad(key, value);
        }
        config.speed = speed;
    } else if (key == u"clock") {
        // Two-digit years are tried first. Qt reads them as 19yy, so 100 years are added:
        // "12/05/26 14:23:45" becomes 2026. If that fails, a four-digit year is tried, and the
        // result is stored as UTC with the same wall-clock fields.
        QDateTime clock = QDateTime::fromString(value, QStringLiteral("dd/MM/yy HH:mm:ss"));
        if (clock.isValid() && clock.date().year() < 2000) clock = clock.addYears(100);
        if (!clock.isValid()) {
            clock = QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        }
        if (!clock.isValid()) return bad(key, value);
        config.clock = QDateTime(clock.date(), clock.time(), Qt::UTC);
    } else if (key == u"user") {
        const auto user = parseUser(value);
        if (!user) return bad(key, value);
        // user, event and garbage lines append to lists, so those keys may repeat; every other key
        // overwrites its field.
        config.users.append(*user);
    } else if (key == u"event") {
        const auto event = parseStoredEvent(value);
        if (!event) return bad(key, value);
        config.events.append(*event);
    } else if (key == u"live-every" || key == u"session-timeout" || key == u"auto-reset") {
        const auto ms = seconds(value);
        if (!ms) return bad(key, value);
        (key == u"live-every"        ? config.liveEveryMs
         : key == u"session-timeout" ? config.sessionTimeoutMs
                                     : config.autoResetMs) = *ms;
    } else if (key == u"seed") {
        const uint seed = value.toUInt(&ok);
        if (!ok) return bad(key, value);
        config.seed = seed;
    } else if (key == u"prompt") {
        config.prompt = unescape(rawValue);
    } else if (key == u"silent-from") {
        return applySilentFrom(config, value);
    } else if (key == u"no-hash-echo" || key == u"no-echo-char") {
        std::optional<EchoFault>& target =
            key == u"no-hash-echo" ? config.noHashEcho : config.noEchoChar;
        // "none" clears the fault. A value that fails to parse also leaves the fault cleared,
        // because the empty result is stored before the error is returned.
        if (value == u"none") {
            target.reset();
            return Status::ok();
        }
        target = parseEchoFault(value);
        if (!target) return bad(key, value);
    } else if (key == u"garbage") {
        // Expects "AT:BYTES" with exactly one colon, a non-negative AT and a positive byte count;
        // each line adds one entry.
        const qint64 at = value.section(u':', 0, 0).toLongLong(&ok);
        bool okBytes = false;
        const int bytes = value.section(u':', 1, 1).toInt(&okBytes);
        if (!ok || !okBytes || at < 0 || bytes <= 0 || value.count(u':') != 1) {
            return bad(key, value);
        }
        config.garbage.append({at, bytes});
    } else if (key == u"pieces") {
        if (value == u"none") {
            config.pieces.reset();
            return Status::ok();
        }
        config.pieces = parsePieces(value);
        if (!config.pieces) return bad(key, value);
    } else if (key == u"slow-ms") {
        const qint64 ms = value.toLongLong(&ok);
        if (!ok || ms < 0) return bad(key, value);
        config.slowMs = ms;
    } else {
        // Keys are case-sensitive, and an unknown key is an error rather than being ignored.
        return {Code::Protocol, QStringLiteral("unknown setting \"%1\"").arg(key)};
    }
    return Status::ok();
}

Status loadSettingsFile(SimConfig& config, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {Code::NotFound, QStringLiteral("cannot read %1").arg(path)};
    }
    // Every physical line is counted, blank and comment lines included, so the number in an error
    // matches the line in the file.
    int number = 0;
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).remove(u'\n').remove(u'\r');
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) continue;
        // The line is split at the first '=' only, so a value may contain '='. The key is trimmed
        // and the value is passed raw, leaving applySetting to decide what to trim.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            return {Code::Protocol, QStringLiteral("%1:%2: no \"=\"").arg(path).arg(number)};
        }
        const Status s = applySetting(config, line.left(eq).trimmed(), line.mid(eq + 1));
        // The first bad line stops the load, but the lines before it have already changed config.
        if (!s)
            return {s.code(), QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(s.detail())};
    }
    return Status::ok();
}

}  // namespace kvr::sim
