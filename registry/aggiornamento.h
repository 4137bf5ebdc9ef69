#pragma once
// The user update from the unit: the unit is the master of which users exist, whether each is
// enabled and which channels each may use. The program has the unit print its user list,
// captures it into the text file "\Archivi\CodTx.tmp", and rebuilds table Utenti of the
// registry's working copy from it, keeping the surname, name and note typed on the PC for
// every user both sides know. Nothing is written to the unit: the only bytes sent are the
// password and the keys that move through its menus.
//
//   PC: TAB, password, CR     unit: password prompt, "#" per character, main menu ">>>"
//   PC: "4"                   unit: "4" + listings menu ">>>"
//   PC: "1"                   unit: "1\r\n"
//                                   " UTENTE  A    B    C    D        STATO   NOME\r\n"
//                                   " ----    -    -    -    -        -       ---------\r\n"
//                                   " 0001    S    N    S    N        A       ROSSI MARIO\r\n"
//                                   " 0002    N    N    N    N        D\r\n"
//                                   ... one line per user ...
//                                   "\r\n"
//                                   the listings menu, ending ">>>"
//   PC: ESC                   unit: the listings menu ">>>"
//   PC: ESC                   unit: the main menu ">>>"
//   PC: ESC                   unit: "\r\n]"
//   PC: ESC                   unit: nothing (already at the top)
//
// The dialogue runs on the link's thread (recuperaUtenti). The rebuild runs on the windows'
// thread, as it may ask the operator whether a name stored in the unit becomes a surname
// (rebuildFromCapture).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

#include "base/status.h"
#include "link/console.h"
#include "link/listing.h"

namespace kvr {

class BasLingua;
class Database;
struct LinkSession;

// The capture file is kFileCodTx. Rewritten by every update, deleted when the registry has been
// rebuilt from it, left in place when the update failed.

// Texts and letters of the current language, read on the windows' thread.
struct UserUpdateTexts {
    QString transferring;  // "Trasferimento Utente: "
    QString processing;    // "Elaborazione Utente: "
    char yes = 'S';        // row "S": the letter of a channel right ("S", "O", "Y")
    char enabled = 'A';    // row "A": the letter of an enabled user ("A", "V", "E")
    static UserUpdateTexts from(const BasLingua& lingua);
};

// The counters of a capture: the users are lines 4 to 3999 (the echo of "1", the title and the
// rule come first), and the line counter is 4000 from the first empty line on.
using UserCaptureCounters = ListingCounters;
inline constexpr ListingLayout kUserListing{4, 3999, 4000};

// The user list ("1") fetched as link/listing.h describes: logs in with `password`, captures it
// into `tempFilePath` and backs out to the top. `note` gets "Trasferimento Utente: " + n after
// each user line; `captured` is called once the file is complete and closed.
Status scaricaUtenti(Console& console, const QByteArray& password, const QString& tempFilePath,
                     const UserUpdateTexts& texts, UserCaptureCounters& counters,
                     const std::function<void(const QString&)>& note = {},
                     const std::function<void()>& captured = {});

// The dialogue as the window's link job runs it. The session's note carries the transfer
// counter; `captured` is delivered to the window when the capture is complete. A stop asked
// for through the session (stopRequested) ends it with Cancelled, the console back at its top.
struct UserDownloadRequest {
    QByteArray password;  // kept only for the job's life; never written anywhere
    QString tempFilePath;
    ConsoleWords words;
    UserUpdateTexts texts;
    ConsoleLimits limits = {};
};
Status recuperaUtenti(LinkSession& session, const UserDownloadRequest& request,
                      UserCaptureCounters& counters, const std::function<void()>& captured = {});

// One user of the unit's list, in the registry's terms.
struct UnitUser {
    QString numUte;              // the four characters as the unit prints them
    QString uteAb;               // "X" disabled, " " enabled
    QString chA, chB, chC, chD;  // "X" right, " " none
    QString name;                // the name the unit stores; empty when it stores none
};

// Cuts one user line (trimmed first; positions from 1): the number at 1-4, the right letters at
// 9, 14, 19 and 24, the state letter at 33, the name from 41. A right counts only when its
// letter is `yes`, a user is enabled only when the state letter is `enabled`: any other
// letter means no right, respectively disabled. Nothing when the line is too short to hold the
// state letter (characters were lost on the line).
std::optional<UnitUser> parseUserLine(QByteArrayView line, char yes, char enabled);

// The users of a capture.
struct UserList {
    QList<UnitUser> users;   // in the unit's order, one per number
    QStringList duplicates;  // numbers listed again; the first line of a number is the one kept
    int skipped = 0;         // lines of the list that are no user row (a count, a note)
};

// Reads a capture. It is a user list only when it holds the rule line (first five characters
// " ----") and, after it, the empty line that ends the list. Between them a line that begins
// with a four-digit number (after its leading spaces) is a user row and must be whole; any
// other line is no user and is skipped. Anything else (a capture cut short, a user row that
// lost characters) is Protocol: it says nothing reliable about the users, and the registry
// must not be rebuilt from it.
Status readUserList(const QString& path, char yes, char enabled, UserList& list);

// The operator's answer about a name stored in the unit (the question window's RitRisp).
enum RispostaNome { RispSi = 1, RispNo = 2, RispSiATutti = 3, RispNoATutti = 4 };
// Asks whether the unit's `name` becomes the surname of user `numUte`; returns a RispostaNome.
using ChiediNome = std::function<RispostaNome(const QString& numUte, const QString& name)>;
// After each user processed: its place in the list (from 1) and "Elaborazione Utente: " + n.
using RebuildProgress = std::function<void(int n, const QString& text)>;

struct RebuildResult {
    int users = 0;       // rows of Utenti afterwards
    int known = 0;       // users the registry already had
    int added = 0;       // users new to the registry
    int removed = 0;     // registry rows of users the unit no longer lists
    int asked = 0;       // questions asked
    int namesTaken = 0;  // unit names that became surnames
};

// Rebuilds Utenti of the working copy `db` from `list`:
//   - a user the registry knows keeps its surname, name and note, unless the operator takes
//     the unit's name as the surname (then the name is emptied; the note stays);
//   - a user new to the registry gets empty texts, or the unit's name as surname if taken;
//   - a user the unit does not list is gone.
// Questions are asked only for users with a stored name, until the operator answers "yes to
// all" or "no to all". All of them come first; then Utentitmp is refilled and copied over
// Utenti in NumUte order in one transaction, so a failure leaves Utenti as it was.
Status ricostruisciUtenti(Database& db, const UserList& list, const QString& processing,
                          const ChiediNome& ask, const RebuildProgress& progress = {},
                          RebuildResult* result = nullptr);

// Reads the capture `capturePath` and rebuilds Utenti from it; the capture is deleted when the
// rebuild succeeded and stays otherwise (Utenti is then untouched).
Status rebuildFromCapture(Database& db, const QString& capturePath, const UserUpdateTexts& texts,
                         const ChiediNome& ask, const RebuildProgress& progress = {},
                         RebuildResult* result = nullptr);

}  // namespace kvr
