#include "registry/aggiornamento.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <vector>

#include "base/lingua.h"
#include "db/database.h"
#include "db/usertable.h"
#include "link/unitlink.h"

namespace kvr {

namespace {

const QByteArray kListUsers("1");
// The rule under the list's title; the users follow it.
const QByteArray kRule(" ----");

// Positions in a trimmed user line, from 1.
constexpr int kNumberLength = 4;
constexpr int kRightPositions[4] = {9, 14, 19, 24};
constexpr int kStatePosition = 33;
constexpr int kNamePosition = 41;

const QString kMark = QStringLiteral("X");
const QString kBlank = QStringLiteral(" ");

char letterOf(const QString& row, char fallback) {
    const QByteArray l = row.toLatin1();
    return l.isEmpty() ? fallback : l.at(0);
}

// What the capture keeps of a line: characters 32 to 126.
QByteArray printable(QByteArrayView line) {
    QByteArray kept;
    kept.reserve(line.size());
    for (const char c : line)
        if (c >= 32 && c <= 126) kept += c;
    return kept;
}

// Whether a trimmed line of the list is a user row: the user's four-digit number, then a
// space (or nothing, when the rest of the row was lost). Anything else between the rule and
// the end of the list (a count, a note) is no user.
bool isUserRow(const QByteArray& trimmed) {
    if (trimmed.size() < kNumberLength) return false;
    for (int k = 0; k < kNumberLength; ++k)
        if (trimmed[k] < '0' || trimmed[k] > '9') return false;
    return trimmed.size() == kNumberLength || trimmed[kNumberLength] == ' ';
}

}  // namespace

UserUpdateTexts UserUpdateTexts::from(const BasLingua& lingua) {
    return {lingua(u"Trasferimento Utente: "), lingua(u"Elaborazione Utente: "),
            letterOf(lingua(u"S"), 'S'), letterOf(lingua(u"A"), 'A')};
}

Status scaricaUtenti(Console& console, const QByteArray& password, const QString& tempFilePath,
                     const UserUpdateTexts& texts, UserCaptureCounters& counters,
                     const std::function<void(const QString&)>& note,
                     const std::function<void()>& captured) {
    return fetchListing(
        console, password, kListUsers, tempFilePath, kUserListing, counters,
        [&](int users) {
            if (note) note(texts.transferring + QString::number(users));
        },
        captured);
}

Status recuperaUtenti(LinkSession& session, const UserDownloadRequest& request,
                      UserCaptureCounters& counters, const std::function<void()>& captured) {
    Console console(session.conKvr, session.clock, request.words, request.limits);
    console.setStopCheck(session.stopRequested);
    return scaricaUtenti(console, request.password, request.tempFilePath, request.texts, counters,
                         session.note, [&] {
                             if (captured) session.post(captured);
                         });
}

std::optional<UnitUser> parseUserLine(QByteArrayView line, char yes, char enabled) {
    const QByteArray t = line.toByteArray().trimmed();
    if (t.size() < kStatePosition) return std::nullopt;
    const auto right = [&](int position) { return t.at(position - 1) == yes ? kMark : kBlank; };
    UnitUser u;
    u.numUte = QString::fromLatin1(t.left(kNumberLength));
    u.chA = right(kRightPositions[0]);
    u.chB = right(kRightPositions[1]);
    u.chC = right(kRightPositions[2]);
    u.chD = right(kRightPositions[3]);
    u.uteAb = t.at(kStatePosition - 1) == enabled ? kBlank : kMark;
    if (t.size() >= kNamePosition) u.name = QString::fromLatin1(t.mid(kNamePosition - 1)).trimmed();
    return u;
}

Status readUserList(const QString& path, char yes, char enabled, UserList& list) {
    list = {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::fileFailure(file.exists() ? Code::File : Code::NotFound, path,
                                   file.errorString());
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Every line of a capture ends with CR LF: what follows the last LF is no line.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    qsizetype i = 0;
    while (i < lines.size() && !lines[i].startsWith(kRule)) ++i;
    if (i == lines.size()) return Status(Code::Protocol, QStringLiteral("no user list in ") + path);

    QSet<QString> seen;
    for (++i; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        if (line.isEmpty()) return Status::ok();
        const QByteArray kept = printable(line);
        if (!isUserRow(kept.trimmed())) {
            ++list.skipped;
            continue;
        }
        // A user row that lost characters cannot be read: the user would be lost with it.
        const std::optional<UnitUser> user = parseUserLine(kept, yes, enabled);
        if (!user) {
            list = {};
            return Status(Code::Protocol,
                          QStringLiteral("damaged user line %1 in %2").arg(i + 1).arg(path));
        }
        if (seen.contains(user->numUte)) {
            list.duplicates.append(user->numUte);
            continue;
        }
        seen.insert(user->numUte);
        list.users.append(*user);
    }
    list = {};
    return Status(Code::Protocol, QStringLiteral("user list cut short in ") + path);
}

Status ricostruisciUtenti(Database& db, const UserList& list, const QString& processing,
                          const ChiediNome& ask, const RebuildProgress& progress,
                          RebuildResult* result) {
    RebuildResult local;
    RebuildResult& r = result ? *result : local;
    r = {};

    // The decisions first, with the questions; the registry is only read meanwhile.
    Status s;
    const std::vector<UserRow> registry = readUsers(db, UserOrder::Number, &s);
    if (!s) return s;
    // The first row of a number is the one a look-up of the number finds.
    QHash<QString, const UserRow*> known;
    for (const UserRow& row : registry)
        if (!known.contains(row.NumUte)) known.insert(row.NumUte, &row);
    std::vector<UserRow> rows;
    rows.reserve(std::size_t(list.users.size()));
    QSet<QString> listed;
    bool siATutti = false;
    bool noATutti = false;
    for (qsizetype i = 0; i < list.users.size(); ++i) {
        const UnitUser& u = list.users[i];
        if (progress) progress(int(i + 1), processing + QString::number(i + 1));
        bool aggiorna = false;
        if (!u.name.isEmpty() && !siATutti && !noATutti) {
            ++r.asked;
            switch (ask ? ask(u.numUte, u.name) : RispNo) {
                case RispSi:
                    aggiorna = true;
                    break;
                case RispSiATutti:
                    siATutti = true;
                    break;
                case RispNoATutti:
                    noATutti = true;
                    break;
                default:
                    break;
            }
        }
        const bool prendi = !u.name.isEmpty() && (aggiorna || siATutti);
        // The texts typed on the PC are the registry's, or none for a user new to it.
        UserRow row{.NumUte = u.numUte,
                    .UteAb = u.uteAb,
                    .ChA = u.chA,
                    .ChB = u.chB,
                    .ChC = u.chC,
                    .ChD = u.chD,
                    .Cognome = {},
                    .Nome = {},
                    .Note = {}};
        if (const UserRow* before = known.value(u.numUte)) {
            ++r.known;
            if (!prendi) {
                row.Cognome = before->Cognome;
                row.Nome = before->Nome;
            }
            row.Note = before->Note;
        } else {
            ++r.added;
        }
        if (prendi) {
            row.Cognome = u.name;
            ++r.namesTaken;
        }
        listed.insert(u.numUte);
        rows.push_back(std::move(row));
    }
    for (const UserRow& row : registry)
        if (!listed.contains(row.NumUte)) ++r.removed;

    // Then the table, whole or not at all.
    if (s = replaceUsers(db, rows); !s) return s;
    r.users = int(rows.size());
    return Status::ok();
}

Status rebuildFromCapture(Database& db, const QString& capturePath, const UserUpdateTexts& texts,
                         const ChiediNome& ask, const RebuildProgress& progress,
                         RebuildResult* result) {
    UserList list;
    if (Status s = readUserList(capturePath, texts.yes, texts.enabled, list); !s) return s;
    if (Status s = ricostruisciUtenti(db, list, texts.processing, ask, progress, result); !s)
        return s;
    QFile::remove(capturePath);
    return Status::ok();
}

}  // namespace kvr
