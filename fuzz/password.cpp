// The program password file, read from any bytes. Its first line decides: ten spaces open the
// program to anybody, a damaged line to nobody; an old scrambled line opens it to the password
// it holds and to no other text; the scrambled and hashed forms of any password verify it.
//
// Input: the file's bytes, then from its end a text typed at the password box.

#include <QDir>
#include <QFile>

#include "operations/avvio.h"
#include "app/passwordprogramma.h"
#include "support/fuzzsupport.h"

namespace kvr::fuzz {

void oneInput(FuzzedDataProvider& in) {
    static QTemporaryDir dir;
    static const bool made = QDir(dir.path()).mkpath(QStringLiteral("Archivi"));
    check(made, "the data folder can be made");
    const std::string typedBytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<int>(0, 14));
    const QString typed = QString::fromUtf8(typedBytes.data(), qsizetype(typedBytes.size()));
    const QByteArray bytes = remainingBytes(in);

    const AppPaths paths(dir.path());
    {
        QFile f(paths.path(kPasswordFile));
        check(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(),
              "the password file can be written");
    }
    const std::optional<QByteArray> line = LeggiRigaPassword(paths);
    check(line.has_value(), "the password file is read");
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    check(*line == bytes.left(end), "the first line, up to CR or LF, is the line");

    const QByteArray decoded = DecodificaPassword(*line);
    check(decoded.size() == (line->size() < 22 ? 0 : kLunghezzaPassword),
          "an old line holds ten bytes of password, or none when it is short");

    const FormaPassword forma = FormaRigaPassword(*line);
    check(PasswordImpostata(*line) == (*line != QByteArray(10, ' ')),
          "only ten spaces leave the program open");
    // A hashed line may ask for many iterations: it is checked below on lines made here.
    if (forma != FormaPassword::Hash) {
        const bool accepted = VerificaPassword(*line, typed);
        if (forma == FormaPassword::Nessuna) check(accepted, "no password: every text opens");
        if (forma == FormaPassword::Illeggibile) check(!accepted, "a damaged line opens nothing");
        if (forma == FormaPassword::Legacy) {
            check(line->size() == 37, "an old line has 37 bytes");
            check(VerificaPassword(*line, QString::fromLatin1(decoded)),
                  "an old line opens to its password");
            const std::optional<QByteArray> padded = PasswordRiempita(typed);
            check(accepted == (padded && *padded == decoded),
                  "an old line opens to its password alone", typed);
        }
    }

    // The forms this program makes, for the typed text.
    if (const std::optional<QByteArray> padded = PasswordRiempita(typed)) {
        check(padded->size() == kLunghezzaPassword, "a password is ten bytes");
        const QByteArray old = CodificaPassword(*padded);
        check(DecodificaPassword(old) == *padded, "a scrambled password unscrambles to itself");
        const QByteArray hashed = RigaHash(typed, 1);
        check(FormaRigaPassword(hashed) == FormaPassword::Hash, "a hashed line is one");
        check(VerificaPassword(hashed, typed), "a hashed line opens to its password", typed);
        check(!VerificaPassword(hashed, typed + u'x') || typed.size() >= kLunghezzaPassword,
              "a hashed line opens to its password alone", typed);
    } else {
        check(RigaHash(typed, 1).isEmpty(), "a text outside Latin-1 is never hashed", typed);
    }
}

}  // namespace kvr::fuzz
