#pragma once
// The capture of a listing the unit prints at its listings menu (the user list, the event
// list) into a text file, one line per carriage return.
//
//   PC: the listing's command      unit: the command's echo and CR LF,
//                                        the listing, one line each, ending CR LF,
//                                        an empty line,
//                                        the listings menu, ending ">>>"
//
// The unit prints the listing in one go. Between two characters the capture waits at most
// ConsoleLimits::listCharMs:
//   - while nothing at all has come since the command, the command was lost on the line and is
//     sent again, at most maxResends times, then Timeout;
//   - once something has come, silence means the unit stopped in the middle: Timeout at once,
//     and the file holds the listing as far as it came.
// Only characters 32 to 126 are kept; each CR writes the line gathered so far (an empty one
// too) with a CR LF ending, and everything else (LF, control characters, bytes above 126) is
// dropped. The third ">" in a row ends the capture; the menu's last line is not written.

#include <QByteArray>
#include <functional>

#include "link/console.h"
#include "base/status.h"

class QFile;

namespace kvr {

struct ListingCounters {
    int requests = 0;        // times the command was sent (more than one when the unit was mute)
    int prompts = 0;         // consecutive ">" received; 3 once the capture ended well
    bool fileFault = false;  // the file refused a write (the unit is not to blame)
};

// Sends `command` and writes what the unit prints into `file`, open for writing. `onLine` is
// called after each line is written, with the line as written (without its CR LF). A file
// that refuses a write ends the capture with Io and sets counters.fileFault.
Status captureListing(Console& console, const QByteArray& command, QFile& file,
                      ListingCounters& counters,
                      const std::function<void(const QByteArray& line)>& onLine = {});

}  // namespace kvr
