#pragma once
// The key of the encrypted databases. Every .kvr file is a SQLCipher database keyed with the
// same 256-bit raw key, derived once per run from the database passphrase (a setting). A raw
// key lets SQLCipher skip its own per-file key derivation, so opening one day file after
// another costs a fraction of a millisecond instead of tens.

#include <QByteArray>
#include <QString>

namespace kvr {

class DbKey {
  public:
    // The passphrase the program uses when the settings name none.
    static QString defaultPassphrase();

    // The key for a passphrase. The first call for a passphrase derives it (PBKDF2, slow on
    // purpose); later calls return the derived key from a process-wide cache.
    static DbKey forPassphrase(const QString& passphrase);

    // The key in SQLCipher's raw-key form, x'<64 hex digits>', as passed to sqlite3_key.
    const QByteArray& rawKeyLiteral() const { return literal_; }

    // The statement that opens a file with this key in the sqlcipher shell (for support).
    QString shellStatement() const;

  private:
    explicit DbKey(QByteArray literal) : literal_(std::move(literal)) {}
    QByteArray literal_;
};

}  // namespace kvr
