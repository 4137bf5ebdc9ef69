#include "db/dbkey.h"

#include <openssl/evp.h>

#include <QHash>
#include <QMutex>

namespace kvr {

namespace {

// Fixed salt and strength of the passphrase derivation. They are part of the file format:
// changing either makes every existing .kvr file unreadable.
constexpr char kSalt[] = "KVR220 archive key v1";
constexpr int kIterations = 64000;
constexpr int kKeyBytes = 32;

QByteArray derive(const QString& passphrase) {
    const QByteArray pass = passphrase.toUtf8();
    unsigned char key[kKeyBytes];
    PKCS5_PBKDF2_HMAC(pass.constData(), int(pass.size()),
                      reinterpret_cast<const unsigned char*>(kSalt), int(sizeof kSalt - 1),
                      kIterations, EVP_sha256(), kKeyBytes, key);
    QByteArray literal =
        "x'" + QByteArray(reinterpret_cast<const char*>(key), kKeyBytes).toHex().toUpper() + "'";
    OPENSSL_cleanse(key, sizeof key);
    return literal;
}

}  // namespace

QString DbKey::defaultPassphrase() {
    return QStringLiteral("KTRVOX57MZPH");
}

DbKey DbKey::forPassphrase(const QString& passphrase) {
    static QMutex mutex;
    static QHash<QString, QByteArray> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.find(passphrase);
    if (it == cache.end()) it = cache.insert(passphrase, derive(passphrase));
    return DbKey(*it);
}

QString DbKey::shellStatement() const {
    return QStringLiteral("PRAGMA key = \"%1\";").arg(QString::fromLatin1(literal_));
}

}  // namespace kvr
