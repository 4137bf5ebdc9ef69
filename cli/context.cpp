/*
 * say, complain and logLine all go through write, which turns CR LF into LF and flushes each
 * message. The journal check decides whether each line carries a "<level>" prefix and no time of
 * its own. runOnLink turns the link's asynchronous run into a blocking call with a local event
 * loop. findUnit and failure build on it to give the commands their exit codes.
 */
#include "cli/context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>

#include "base/filetexts.h"
#include "base/lingua.h"
#include "link/detection.h"

namespace kvr::cli {

namespace {

// Writes `text` and a line end; `prefix` goes in front of each of its lines (the journal reads
// a level from each line).
void write(FILE* stream, const QString& text, const QByteArray& prefix = {}) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QByteArray bytes;
    // Splitting on '\n' gives every line its own prefix, so each line of a two-line message is
    // marked. A text ending in a line end yields one more, empty, prefixed line.
    for (const QByteArray& line : t.toUtf8().split('\n')) bytes += prefix + line + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QByteArray levelPrefix(LogLevel level) {
    // The journal's own syntax: Warning (4) gives "<4>".
    return '<' + QByteArray::number(int(level)) + '>';
}

}  // namespace

bool stderrIsJournal() {
    // Worked out once per process; the environment and standard error are read on the first call
    // only.
    static const bool journal = [] {
        const QByteArray named = qgetenv("JOURNAL_STREAM");
        const qsizetype colon = named.indexOf(':');
        struct stat st {};
        // colon <= 0 rejects a missing variable and an empty device part. A failing fstat also
        // means not the journal.
        if (colon <= 0 || ::fstat(STDERR_FILENO, &st) != 0) return false;
        bool devOk = false, inoOk = false;
        const qulonglong dev = named.left(colon).toULongLong(&devOk);
        const qulonglong ino = named.mid(colon + 1).toULongLong(&inoOk);
        // Both numbers must parse, and must equal the device and inode of this process's standard
        // error.
        return devOk && inoOk && dev == qulonglong(st.st_dev) && ino == qulonglong(st.st_ino);
    }();
    return journal;
}

void say(const QString& text) {
    write(stdout, text);
}

void complain(const QString& text) {
    write(stderr, text, stderrIsJournal() ? levelPrefix(LogLevel::Error) : QByteArray());
}

void logLine(LogLevel level, const QString& text) {
    if (stderrIsJournal()) {
        write(stderr, text, levelPrefix(level));
        return;
    }
    const QString stamped =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + text;
    write(level == LogLevel::Error ? stderr : stdout, stamped);
}

QString storeAddress(const Invocation& inv) {
    // --store given wins even when its value is empty; the variable is read only when the option
    // is absent.
    if (inv.has("--store")) return inv.value("--store");
    return QString::fromLocal8Bit(qgetenv("KVR220_STORE"));
}

std::optional<QByteArray> readSecret(const Invocation& inv, const char* fileOption,
                                     const char* variable) {
    // Without the file option the variable is used; if it is unset, the secret is empty.
    if (!inv.has(fileOption)) return qgetenv(variable);
    QFile file(inv.value(fileOption));
    if (!file.open(QIODevice::ReadOnly)) {
        complain(MessaggioPercorso(L(u"Impossibile leggere il file:"), file.fileName()));
        return std::nullopt;
    }
    QByteArray secret = file.readLine(256);
    while (secret.endsWith('\n') || secret.endsWith('\r')) secret.chop(1);
    return secret;
}

Status runOnLink(UnitLink& link, LinkJob job, std::function<void(const QString&)> note) {
    QObject context;
    QEventLoop loop;
    Status result(Code::Cancelled);
    link.run(
        std::move(job), &context,
        [&](Status s) {
            result = s;
            loop.quit();
        },
        {}, std::move(note));
    // Blocks in a nested event loop until the completion callback quits it, so the caller gets the
    // job's Status as a plain return value.
    loop.exec();
    return result;
}

int findUnit(Context& ctx) {
    const Impostazioni& imp = ctx.stato.imp;
    bool found = false;
    (void)runOnLink(*ctx.link, [&](LinkSession& s) {
        // Only chkConKVR's answer, on the configured port, language and settings, decides.
        // runOnLink's own status is ignored.
        found = chkConKVR(s.conKvr, s.clock, imp.NumCom, imp.Lingua, imp.Settings);
        return Status::ok();
    });
    if (found) return kDone;
    complain(L(
        "Non è stato rilevato l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC!"));
    return kNoAnswer;
}

int failure(const Status& status) {
    switch (status.code()) {
        case Code::Ok:
            return kDone;
        case Code::Refused:
            complain(L(u"Password errata!"));
            return kFailed;
        case Code::Timeout:
        // A timeout and a port failure both mean the unit could not be reached, so both give
        // kNoAnswer.
        case Code::Port:
            complain(L(
                "Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC"));
            return kNoAnswer;
        case Code::File:
        case Code::NotFound:
        case Code::Damaged:
            // The message names the file when the Status carries one, and otherwise falls back to
            // its detail text.
            complain(status.file().isEmpty() ? status.detail() : damagedFileMessage(status.file()));
            return kFailed;
        default:
            complain(status.detail());
            return kFailed;
    }
}

int outputFailure(const Status& status, const QString& target) {
    // Only a File failure on the target itself gets the not-written message. The paths are
    // compared as absolute paths, so "out.csv" and "./out.csv" match. A failure on any other file
    // goes to failure().
    if (status.code() != Code::File ||
        QFileInfo(status.file()).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
        return failure(status);
    complain(fileNotWrittenMessage(QFileInfo(target).absoluteFilePath(), status.reason()));
    return kFailed;
}

}  // namespace kvr::cli
