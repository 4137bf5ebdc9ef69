#include "cli/context.h"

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

void write(FILE* stream, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = t.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

void say(const QString& text) {
    write(stdout, text);
}

void complain(const QString& text) {
    write(stderr, text);
}

std::optional<QByteArray> readSecret(const Invocation& inv, const char* fileOption,
                                     const char* variable) {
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
    loop.exec();
    return result;
}

int findUnit(Context& ctx) {
    const Impostazioni& imp = ctx.stato.imp;
    bool found = false;
    (void)runOnLink(*ctx.link, [&](LinkSession& s) {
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
        case Code::Port:
            complain(L(
                "Problemi di collegamento con l'KVR220!\r\nVerificare che l'KVR220 sia acceso e correttamente collegato al PC"));
            return kNoAnswer;
        case Code::File:
        case Code::NotFound:
        case Code::Damaged:
            complain(status.file().isEmpty() ? status.detail() : damagedFileMessage(status.file()));
            return kFailed;
        default:
            complain(status.detail());
            return kFailed;
    }
}

int outputFailure(const Status& status, const QString& target) {
    if (status.code() != Code::File ||
        QFileInfo(status.file()).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
        return failure(status);
    complain(fileNotWrittenMessage(QFileInfo(target).absoluteFilePath(), status.reason()));
    return kFailed;
}

}  // namespace kvr::cli
