#pragma once
// Download of the events the unit has stored, and their filing into the day files.
//
// The unit keeps the access events it has printed and lists them on request. The download
// logs in, opens the listings menu, captures the event list into the temporary text file
// "\Archivi\EventiKVR.tmp", backs out of the menus and then files every event of the capture
// into the day file of its own date, skipping the ones already there (eventIdentity).
//
//   PC: TAB, password, CR     unit: password prompt, "#" per character, main menu ">>>"
//   PC: "4"                   unit: "4" + listings menu ">>>"
//   PC: "2"                   unit: "2\r\n"
//                                   "   1)   12/05 - UTENTE #0007 CANALE \"B Attivato 14:23:45\r\n"
//                                   ... one line per stored event, oldest first ...
//                                   "\r\n"
//                                   the listings menu, ending ">>>"
//   PC: ESC                   unit: the listings menu ">>>"
//   PC: ESC                   unit: the main menu ">>>"
//   PC: ESC                   unit: "\r\n]"
//   PC: ESC                   unit: nothing (already at the top)
//
// Everything here runs on the link's thread; the window sees progress and counter texts
// through the callbacks.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

#include "base/status.h"
#include "events/eventline.h"
#include "link/console.h"
#include "link/listing.h"

namespace kvr {

class BasLingua;
class EventStore;
struct LinkSession;

// The capture file is kFileScarico. Rewritten by every download, deleted when a download ends
// well, left in place when it does not.

// Prefixes of the counter texts, in the interface language ("Trasferimento Evento: " and
// "Elaborazione Evento: " in Italian). Read from the language table on the windows' thread.
struct DownloadTexts {
    QString transferring;
    QString processing;
    static DownloadTexts from(const BasLingua& lingua);
};

// The counters of a capture: the events are lines 2 to 3999 (the echo of "2" comes first), and
// the line counter is 4001 from the first empty line on.
using DownloadCounters = ListingCounters;
inline constexpr ListingLayout kEventListing{2, 3999, 4001};

// The event list ("2") fetched as link/listing.h describes: logs in with `password`, captures
// it into `tempFilePath` and backs out to the top. `note` gets the transfer counter text after
// each event line.
Status scaricaEventi(Console& console, const QByteArray& password, const QString& tempFilePath,
                     const DownloadTexts& texts, DownloadCounters& counters,
                     const std::function<void(const QString&)>& note = {});

// One event of a capture: the day file it belongs to (DD-MM-YYYY), its row and its line as the
// unit listed it.
struct ListedEvent {
    QString dayKey;
    EventRow row;
    QByteArray line;
};

// Reads the capture `tempFilePath` as the filing does (below): the first line (the echo of "2")
// is skipped, reading ends at the first empty line or the end of the file, and the year of each
// event is the one eventYear() gives on `today`. `each` is called for every line read, with its event
// or with nothing for a line that is no event.
Status readCapture(const QString& tempFilePath, const QDate& today, const QByteArray& activated,
                    const std::function<void(const std::optional<ListedEvent>&)>& each);

// What the filing of a capture did.
struct StoreResult {
    int handled = 0;     // lines read after the header, stored or not
    int stored = 0;      // rows appended (and committed)
    int days = 0;        // day files that took at least one of them
    int duplicates = 0;  // events already in their day file
    int invalid = 0;     // lines that are no event
    int failed = 0;      // events whose day file could not take them
};

// After each line read: the number handled so far and the counter text
// ("Elaborazione Evento: " + number).
using StoreProgress = std::function<void(int handled, const QString& text)>;

// Files the events of the capture `tempFilePath`. The first line (the echo of "2") is skipped;
// reading ends at the first empty line or the end of the file.
//
// The year of an event is the one eventYear() gives on `today`, as for a live line. Lines that
// are no event (a title, a count, noise) are skipped. Each event goes to the day file of its own
// date and that year, wherever it stands in the list, unless that file already holds it
// (eventIdentity). The appends to each file are one transaction, committed when the next event
// belongs to another file and at the end.
//
// A day file that cannot be opened or written does not stop the others: its events are
// counted as failed (none of them is half-stored), and the first such failure is returned.
Status archiviaEventi(const QString& tempFilePath, EventStore& store, const QDate& today,
                      const QByteArray& activated, const DownloadTexts& texts,
                      const StoreProgress& progress = {}, StoreResult* result = nullptr);

// The whole operation as the window's link job runs it.
struct DownloadRequest {
    QByteArray password;
    QDate today;  // the PC's date when the user asked
    ConsoleWords words;
    DownloadTexts texts;
    ConsoleLimits limits = {};
};

struct DownloadOutcome {
    DownloadCounters counters;
    StoreResult store;
    // The dialogue went well but the events could not all be filed (or the capture file could
    // not be written): a file problem, not a connection problem.
    bool fileProblem = false;
};

struct DownloadHooks {
    // The filing begins: the progress bar runs from 0 to the number of captured events.
    std::function<void(int events)> storeBegins;
    StoreProgress storeProgress;
};

// Download, filing, and on success the capture file deleted and one more ESC. The session's
// step and note carry the dialogue's progress and the transfer counter. A stop asked for
// through the session (stopRequested) before the filing begins ends it with Cancelled: the
// console is taken back to its top and nothing is stored (the partial capture stays, as after
// a list cut short); once the filing has begun it runs to its end.
Status recuperaEventi(LinkSession& session, EventStore& store, const DownloadRequest& request,
                      DownloadOutcome& outcome, const DownloadHooks& hooks = {});

}  // namespace kvr
