#include "base/workfiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <atomic>
#include <climits>

#ifdef Q_OS_UNIX
#include <signal.h>

#include <cerrno>
#endif

namespace kvr {

namespace {

struct KindName {
    WorkFileKind kind;
    const char* stem;
    const char* suffix;
};

// The stem and suffix of each kind: those of the one file every earlier program shared.
constexpr KindName kKindNames[] = {
    {WorkFileKind::RegistryCopy, "Anatmp", ".$$$"},
    {WorkFileKind::SearchResult, "Eventitmp", ".$$$"},
    {WorkFileKind::SearchUsers, "AnaCon", ".kvr"},
    {WorkFileKind::TodayUsers, "AnaCon2", ".kvr"},
    {WorkFileKind::PrintUsers, "AnaPrn", ".kvr"},
};

// The longest computer name kept in a file name.
constexpr int kComputerLength = 24;

// Serial numbers of the work files of this process, shared by every owner it acts for.
std::atomic<qint64> lastSerial{0};

const KindName& namesOf(WorkFileKind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return k;
    return kKindNames[0];
}

// "<stem>-<computer>-<pid>-<serial><suffix>", or an earlier version's "<stem><suffix>" and
// "<stem>-<pid><suffix>"; each perhaps followed by "-journal".
const QRegularExpression& namePattern() {
    static const QRegularExpression pattern = [] {
        QStringList stems;
        for (const KindName& k : kKindNames) stems << QString::fromLatin1(k.stem);
        return QRegularExpression(
            QStringLiteral("^(%1)(?:-([a-z0-9]+)-([0-9]{1,18})-[0-9]{1,18}|-([0-9]{1,18}))?"
                           "(\\.\\$\\$\\$|\\.kvr)(?:-journal)?$")
                .arg(stems.join(u'|')),
            QRegularExpression::CaseInsensitiveOption);
    }();
    return pattern;
}

}  // namespace

const QString& workFileComputer() {
    // Letters and digits only: the name's parts are separated by "-", and the name must be a
    // file name on any system.
    static const QString computer = [] {
        QString name;
        for (const QChar c : QSysInfo::machineHostName().toLower())
            if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) name += c;
        name.truncate(kComputerLength);
        return name.isEmpty() ? QStringLiteral("pc") : name;
    }();
    return computer;
}

QString newWorkFile(const AppPaths& paths, WorkFileKind kind) {
    const KindName& k = namesOf(kind);
    const QString name = QLatin1String(k.stem) + u'-' + workFileComputer() + u'-' +
                         QString::number(paths.workFileOwner()) + u'-' +
                         QString::number(++lastSerial) + QLatin1String(k.suffix);
    return paths.workFolder() + u'/' + name;
}

std::optional<WorkFileName> parseWorkFileName(const QString& fileName) {
    const QRegularExpressionMatch m = namePattern().match(fileName);
    if (!m.hasMatch()) return std::nullopt;
    const KindName* kind = nullptr;
    for (const KindName& k : kKindNames) {
        if (m.captured(1).compare(QLatin1String(k.stem), Qt::CaseInsensitive) == 0 &&
            m.captured(5).compare(QLatin1String(k.suffix), Qt::CaseInsensitive) == 0)
            kind = &k;
    }
    if (!kind) return std::nullopt;  // a stem with another kind's suffix
    WorkFileName w{kind->kind, m.captured(2).toLower(), 0, !m.hasCaptured(2)};
    w.pid = (w.earlier ? m.captured(4) : m.captured(3)).toLongLong();
    return w;
}

bool processRunning(qint64 pid) {
    if (pid <= 0 || pid > INT_MAX) return false;
#ifdef Q_OS_UNIX
    // Signal 0 only asks whether the process is there; EPERM: it is, and belongs to another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#else
    // No way to ask here: a file whose process cannot be looked at is kept.
    return true;
#endif
}

QStringList removeLeftoverWorkFiles(const AppPaths& paths, EarlierWorkFiles earlier) {
    const QDir folder(paths.workFolder());
    QStringList removed;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const std::optional<WorkFileName> w = parseWorkFileName(name);
        if (!w) continue;
        const bool gone = w->earlier
                              ? earlier == EarlierWorkFiles::Remove && !processRunning(w->pid)
                              : w->computer == workFileComputer() && !processRunning(w->pid);
        if (gone && QFile::remove(folder.filePath(name))) removed << name;
    }
    return removed;
}

}  // namespace kvr
