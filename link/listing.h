#pragma once
// The listings the unit prints at its listings menu (the user list, the event list), captured
// into a text file, one line per carriage return.
//
//   PC: TAB, password, CR     unit: password prompt, "#" per character, main menu ">>>"
//   PC: "4"                   unit: "4" + the listings menu ">>>"
//   PC: the listing's command unit: the command's echo and CR LF,
//                                   the listing, one line each, ending CR LF,
//                                   an empty line,
//                                   the listings menu, ending ">>>"
//   PC: ESC, ESC, ESC, ESC    unit: ">>>", ">>>", "\r\n]", nothing       (Console::backOut)
//
// The unit prints the listing in one go. Between two characters the capture waits at most
// ConsoleLimits::listCharMs:
//   - while nothing at all has come since the command, the command was lost on the line and is
//     sent again, at most maxResends times, then Timeout;
//   - once something has come, silence means the unit stopped in the middle: Timeout at once,
//     and the file holds the listing as far as it came.
// A stop asked for by the operator (Console::setStopCheck) ends the capture with Cancelled: the
// file keeps the lines written so far, and the rest of the listing is read and thrown away
// (until its menu's ">>>", or listCharMs of silence), so that the console is back at its
// listings menu. With the stop asked before the command, nothing is sent.
// Only characters 32 to 126 are kept; each CR writes the line gathered so far (an empty one
// too) with a CR LF ending, and everything else (LF, control characters, bytes above 126) is
// dropped. The third ">" in a row ends the capture; the menu's last line is not written.

#include <QByteArray>
#include <QString>
#include <functional>

#include "base/status.h"
#include "link/console.h"

class QFile;

namespace kvr {

// Where the items of a listing stand, counting its lines from 1: the lines before `firstItem`
// are the command's echo and the titles; the first empty line ends the list and sets the line
// counter to `afterList` for good, so nothing after it counts.
struct ListingLayout {
    int firstItem;
    int lastItem;
    int afterList;
};

struct ListingCounters {
    int requests = 0;  // times the command was sent (more than one when the unit was mute)
    int prompts = 0;   // consecutive ">" received; 3 once the capture ended well
    int lines = 0;     // the line counter (see ListingLayout)
    int items = 0;     // item lines captured
};

// Sends `command` and writes what the unit prints into `file`, open for writing. `onLine` is
// called after each line is written, with the line as written (without its CR LF). A file
// that refuses a write ends the capture with a File status naming it (the unit is not to
// blame); the port's failures are Port.
Status captureListing(Console& console, const QByteArray& command, QFile& file,
                      ListingCounters& counters,
                      const std::function<void(const QByteArray& line)>& onLine = {});

// The whole dialogue above: logs in with `password`, captures the listing of `command` into
// the file `path` (rewritten) and backs out to the top. Progress goes up through the console's
// progress callback: 3 for the login, 1 when the file is ready, 1 after the capture, 2 during
// the back-out. `onItem` gets the number of items so far after each item line; `captured` is
// called once the file is complete and closed. A file that cannot be opened or written ends it
// with a File status naming the file.
Status fetchListing(Console& console, const QByteArray& password, const QByteArray& command,
                    const QString& path, const ListingLayout& layout, ListingCounters& counters,
                    const std::function<void(int items)>& onItem = {},
                    const std::function<void()>& captured = {});

}  // namespace kvr
