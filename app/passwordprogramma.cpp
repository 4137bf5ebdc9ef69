/*
 * Stores and checks the program password held in its file's single line. Every check starts from
 * FormaRigaPassword, which sorts a line into no password, legacy scrambled, PBKDF2 hash or
 * damaged. VerificaPassword then compares the padded text either with the unscrambled legacy bytes
 * or with a PBKDF2 hash recomputed from the line's own salt and iteration count. RigaHash makes
 * new lines, and AggiornaSeLegacy chains a successful legacy check to a rewrite in the hashed
 * form.
 */
#include "app/passwordprogramma.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include "base/fileops.h"

namespace kvr {
namespace {

// Legacy layout: 11 filler bytes, one shift byte, ten password bytes and 15 filler bytes, 37 in
// all.
constexpr int kLunghezzaLegacy = 37;
constexpr int kFillerIniziale = 11;
constexpr int kFillerFinale = 15;
constexpr int kBaseLegacy = 108;
constexpr int kLunghezzaSale = 16;
constexpr int kLunghezzaHash = 32;  // SHA-256
constexpr char kPrefissoHash[] = "PBKDF2-SHA256";

const QByteArray& dieciSpazi() {
    static const QByteArray spazi(kLunghezzaPassword, ' ');
    return spazi;
}

// Keeps the low eight bits, so sums above 255 wrap: 200 + 111 = 311 becomes 55.
char byteLegacy(int code) {
    return static_cast<char>(static_cast<unsigned char>(code & 0xFF));
}

bool soloEsadecimali(const QByteArray& text) {
    // Odd lengths are refused because each byte is two hex digits; checking every character first
    // means fromHex only ever sees digit pairs.
    if (text.isEmpty() || text.size() % 2 != 0) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

// The parts of a hashed line; nullopt when the line is not one.
struct RigaHashLetta {
    int iterazioni;
    QByteArray sale;
    QByteArray hash;
};

std::optional<RigaHashLetta> leggiRigaHash(const QByteArray& line) {
    const QList<QByteArray> parti = line.split('$');
    if (parti.size() != 4 || parti[0] != kPrefissoHash) return std::nullopt;

    const QByteArray& numero = parti[1];
    // At most nine digits, so toInt cannot overflow an int (999999999 fits).
    if (numero.isEmpty() || numero.size() > 9) return std::nullopt;
    for (const char c : numero) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const int iterazioni = numero.toInt();
    if (iterazioni < 1 || iterazioni > kMaxIterazioniPassword) return std::nullopt;

    if (!soloEsadecimali(parti[2]) || !soloEsadecimali(parti[3])) return std::nullopt;
    const QByteArray sale = QByteArray::fromHex(parti[2]);
    const QByteArray hash = QByteArray::fromHex(parti[3]);
    // Salts from 16 to 64 bytes are accepted; the hash must be exactly the SHA-256 size.
    if (sale.size() < kLunghezzaSale || sale.size() > 4 * kLunghezzaSale) return std::nullopt;
    if (hash.size() != kLunghezzaHash) return std::nullopt;
    return RigaHashLetta{iterazioni, sale, hash};
}

std::optional<QByteArray> pbkdf2(const QByteArray& padded, const QByteArray& sale, int iterazioni) {
    QByteArray out(kLunghezzaHash, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(padded.constData(), static_cast<int>(padded.size()),
                                     reinterpret_cast<const unsigned char*>(sale.constData()),
                                     static_cast<int>(sale.size()), iterazioni, EVP_sha256(),
                                     kLunghezzaHash, reinterpret_cast<unsigned char*>(out.data()));
    if (ok != 1) return std::nullopt;
    return out;
}

bool ugualiTempoCostante(const QByteArray& a, const QByteArray& b) {
    // The lengths are fixed by the forms (10 or 32 bytes), so only the content is secret.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

}  // namespace

std::optional<QByteArray> PasswordRiempita(const QString& typed) {
    // For example, "abc" becomes "abc" followed by seven spaces, while "12345678901" loses its
    // last character.
    const QString padded =
        (typed + QString(kLunghezzaPassword, QLatin1Char(' '))).left(kLunghezzaPassword);
    for (const QChar c : padded) {
        if (c.unicode() > 0xFF) return std::nullopt;
    }
    return padded.toLatin1();
}

QByteArray CodificaPassword(const QByteArray& padded) {
    QRandomGenerator& rnd = *QRandomGenerator::global();
    const auto filler = [&rnd](QByteArray& out, int count) {
        for (int i = 0; i < count; ++i) out.append(byteLegacy(kBaseLegacy + rnd.bounded(32, 127)));
    };
    QByteArray out;
    out.reserve(kLunghezzaLegacy);
    filler(out, kFillerIniziale);
    // bounded's upper limit is exclusive, so k runs from 1 to 10 and filler bytes are 108 plus 32
    // to 126.
    const int k = rnd.bounded(1, 11);
    out.append(byteLegacy(kBaseLegacy + k));
    for (const char c : padded)
        out.append(byteLegacy(static_cast<unsigned char>(c) + kBaseLegacy + k));
    filler(out, kFillerFinale);
    return out;
}

QByteArray DecodificaPassword(const QByteArray& line) {
    constexpr int kPrimo = kFillerIniziale + 1;  // index of the first password byte
    if (line.size() < kPrimo + kLunghezzaPassword) return {};
    // The shift byte already holds 108 + k, so subtracting it alone restores each byte: 208 - 111
    // + 256 = 353, which wraps to 97. Adding 256 keeps the difference positive before the wrap.
    const int shift = static_cast<unsigned char>(line[kFillerIniziale]);
    QByteArray out;
    out.reserve(kLunghezzaPassword);
    for (int i = kPrimo; i < kPrimo + kLunghezzaPassword; ++i)
        out.append(byteLegacy(static_cast<unsigned char>(line[i]) - shift + 256));
    return out;
}

FormaPassword FormaRigaPassword(const QByteArray& line) {
    // Ten spaces are checked first, so a blank line is never taken for a damaged one.
    if (line == dieciSpazi()) return FormaPassword::Nessuna;
    if (line.startsWith(kPrefissoHash))
        return leggiRigaHash(line) ? FormaPassword::Hash : FormaPassword::Illeggibile;
    if (line.size() == kLunghezzaLegacy) {
        // Earlier versions always wrote 37 bytes with a shift byte of 108 + 1..10.
        const int shift = static_cast<unsigned char>(line[kFillerIniziale]);
        if (shift >= kBaseLegacy + 1 && shift <= kBaseLegacy + 10) return FormaPassword::Legacy;
    }
    return FormaPassword::Illeggibile;
}

bool PasswordImpostata(const QByteArray& line) {
    return FormaRigaPassword(line) != FormaPassword::Nessuna;
}

bool VerificaPassword(const QByteArray& line, const QString& typed) {
    const FormaPassword forma = FormaRigaPassword(line);
    if (forma == FormaPassword::Nessuna) return true;
    if (forma == FormaPassword::Illeggibile) return false;

    const std::optional<QByteArray> padded = PasswordRiempita(typed);
    if (!padded) return false;
    if (forma == FormaPassword::Legacy)
        return ugualiTempoCostante(DecodificaPassword(line), *padded);

    // FormaRigaPassword returns Hash only after leggiRigaHash succeeded on the same line, so riga
    // holds a value here.
    const std::optional<RigaHashLetta> riga = leggiRigaHash(line);
    const std::optional<QByteArray> hash = pbkdf2(*padded, riga->sale, riga->iterazioni);
    return hash && ugualiTempoCostante(*hash, riga->hash);
}

QByteArray RigaHash(const QString& typed, int iterations) {
    const std::optional<QByteArray> padded = PasswordRiempita(typed);
    if (!padded || iterations < 1 || iterations > kMaxIterazioniPassword) return {};
    QByteArray sale(kLunghezzaSale, '\0');
    // When OpenSSL's random generator fails, the result is an empty line rather than a line with a
    // predictable salt.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(sale.data()), kLunghezzaSale) != 1) return {};
    const std::optional<QByteArray> hash = pbkdf2(*padded, sale, iterations);
    if (!hash) return {};
    // Shape: PBKDF2-SHA256$600000$ followed by 32 hex digits of salt and 64 hex digits of hash.
    return QByteArray(kPrefissoHash) + '$' + QByteArray::number(iterations) + '$' + sale.toHex() +
           '$' + hash->toHex();
}

std::optional<QByteArray> LeggiRigaPassword(const AppPaths& paths) {
    QFile file(paths.path(kPasswordFile));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray content = file.readAll();
    if (file.error() != QFile::NoError) return std::nullopt;
    // The line ends at CR or LF, whichever comes first; a file without a line end is one line.
    const qsizetype cr = content.indexOf('\r');
    const qsizetype lf = content.indexOf('\n');
    qsizetype end = content.size();
    if (cr >= 0) end = cr;
    if (lf >= 0 && lf < end) end = lf;
    content.truncate(end);
    return content;
}

Status ScriviRigaPassword(const AppPaths& paths, const QByteArray& line) {
    return writeFileAtomic(paths.path(kPasswordFile), line + "\r\n");
}

Status DisattivaPassword(const AppPaths& paths) {
    return ScriviRigaPassword(paths, dieciSpazi());
}

Status AggiornaSeLegacy(const AppPaths& paths, const QByteArray& line, const QString& typed) {
    if (FormaRigaPassword(line) != FormaPassword::Legacy || !VerificaPassword(line, typed))
        return Status::ok();
    const QByteArray nuova = RigaHash(typed);
    // A hashing failure is reported as a file error naming the password file, and the legacy line
    // stays as it was.
    if (nuova.isEmpty())
        return Status(Code::File, QStringLiteral("password hashing failed"),
                      paths.path(kPasswordFile));
    return ScriviRigaPassword(paths, nuova);
}

}  // namespace kvr
