#pragma once
// The program password, kept in "\Archivi\Kvr_on.kvr": an 8-bit text file of one line ended by
// CR LF (only the first line counts). The line is one of:
//
//  - ten spaces: no password is set;
//  - the hashed form written by this program:
//        PBKDF2-SHA256$<iterations>$<salt, hex>$<hash, hex>
//    PBKDF2-HMAC-SHA256 over the padded password (below) with a 16-byte random salt; the
//    iteration count is read back from the line, so it can be raised later without breaking
//    older files;
//  - the legacy scrambled form of 37 characters written by earlier versions (see
//    CodificaPassword). It is still accepted, and replaced by the hashed form at the first
//    successful check (AggiornaSeLegacy), since anybody who can read the file can unscramble it.
//
// Anything else is a damaged line: a password counts as set and no text is accepted, so a
// damaged file never opens the program. The way back is to replace the file's content with ten
// spaces (no password) and set a new one from the menu.
//
// The password is what the user typed, cut or padded with spaces to exactly ten characters and
// taken as Latin-1 bytes (the program works in an 8-bit Western European character set), so
// "abc" and "abc" followed by spaces are one password, and letters differ by case. A text with a
// character outside Latin-1 in its first ten characters is never a password: the entry boxes do
// not take such characters, and here it neither verifies nor hashes (a "?" in its place would
// let two different texts open the program).

#include <QByteArray>
#include <QString>
#include <optional>

#include "base/paths.h"
#include "base/status.h"

namespace kvr {

inline constexpr int kLunghezzaPassword = 10;
// Iterations of new hashes: about a fifth of a second on an ordinary PC.
inline constexpr int kIterazioniPassword = 600000;
// Lines asking for more are taken as damaged, so an edited file cannot freeze the program.
inline constexpr int kMaxIterazioniPassword = 10000000;

enum class FormaPassword {
    Nessuna,     // ten spaces
    Legacy,      // the 37-character scrambled form
    Hash,        // the PBKDF2 form
    Illeggibile  // none of these: a damaged file
};

// The padded password: the first ten characters of (typed + ten spaces) as Latin-1 bytes;
// nullopt when one of those ten characters is not a Latin-1 character.
std::optional<QByteArray> PasswordRiempita(const QString& typed);

// The legacy scrambled form of a padded password (37 bytes):
//   bytes 1-11   filler, each 108 + a random number from 32 to 126;
//   byte 12      108 + k, k a random number from 1 to 10 chosen at every call;
//   bytes 13-22  each byte of the padded password + 108 + k;
//   bytes 23-37  filler as above.
// Earlier versions could not store a byte above 137 (it would pass 255); here the sum wraps
// around modulo 256, so every Latin-1 password scrambles and unscrambles to itself. (With the
// wrap a few C1 control characters and the no-break space can come out as CR or LF; this form is
// only made by tests and is never written by the program.)
QByteArray CodificaPassword(const QByteArray& padded);

// The padded password held by a scrambled line: k' = byte 12, then bytes 13 to 22 each less k'
// (modulo 256, the inverse of the wrap above). A line shorter than 22 bytes holds no password:
// the result is empty, which never equals a padded password.
QByteArray DecodificaPassword(const QByteArray& line);

// Which form a line (without its CR LF) is in.
FormaPassword FormaRigaPassword(const QByteArray& line);

// Whether a password guards the program: anything other than ten spaces, a damaged line too.
bool PasswordImpostata(const QByteArray& line);

// Whether `typed` is the password of `line`. With no password set every text is accepted (the
// program is not guarded); a damaged line accepts none. Hashes and scrambled passwords are
// compared in constant time.
bool VerificaPassword(const QByteArray& line, const QString& typed);

// The hashed line for `typed` (padded as above) with a fresh random salt. Empty when `typed`
// holds a non-Latin-1 character, when `iterations` is out of range, or when the system's random
// generator fails.
QByteArray RigaHash(const QString& typed, int iterations = kIterazioniPassword);

// The first line of the password file without its line end; nullopt when the file is missing or
// cannot be read.
std::optional<QByteArray> LeggiRigaPassword(const AppPaths& paths);

// Writes the password file anew, atomically, as `line` + CR LF.
[[nodiscard]] Status ScriviRigaPassword(const AppPaths& paths, const QByteArray& line);

// Switches the password off: the file is written anew with ten spaces.
[[nodiscard]] Status DisattivaPassword(const AppPaths& paths);

// After a successful check: when `line` is in the legacy form and `typed` is its password, the
// file is rewritten with the hashed form of the same password. Does nothing (and succeeds) for
// any other line, and when `typed` is not the line's password.
[[nodiscard]] Status AggiornaSeLegacy(const AppPaths& paths, const QByteArray& line,
                                      const QString& typed);

}  // namespace kvr
