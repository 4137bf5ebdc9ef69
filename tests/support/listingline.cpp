/*
 * Wraps the line to the unit. write watches for the login's carriage return and then the list
 * command, which marks the list as begun and may be dropped. From then on, read applies the noise
 * and the byte limit, and waitForData stays silent once the limit is reached.
 */
#include "support/listingline.h"

#include <algorithm>

namespace kvr::test {

void ListingLine::reset() {
    lostListCommands = 0;
    deadAfter = -1;
    noise = {};
    listCommands = 0;
    loggedIn_ = listing_ = false;
    delivered_ = 0;
}

Status ListingLine::write(const QByteArray& bytes) {
    if (bytes == "\r") loggedIn_ = true;
    // A lost list command still counts in listCommands and still starts the listing.
    if (loggedIn_ && bytes == listCommand_) {
        ++listCommands;
        listing_ = true;
        if (lostListCommands > 0) {
            --lostListCommands;
            return Status::ok();
        }
    }
    return port_.write(bytes);
}

QByteArray ListingLine::read(int max) {
    QByteArray bytes = port_.read(max);
    if (!listing_) return bytes;
    if (noise) bytes = noise(bytes);
    if (deadAfter >= 0) {
        // With deadAfter 100 and 80 bytes delivered, a 50-byte read keeps 20, and later reads keep
        // none.
        bytes.truncate(std::max(0, deadAfter - delivered_));
        delivered_ += int(bytes.size());
    }
    return bytes;
}

bool ListingLine::waitForData(int ms) {
    if (deadAfter >= 0 && delivered_ >= deadAfter) {
        // The virtual clock moves on by the whole wait, as a silent line would take that long.
        clock_.advance(ms);
        return false;
    }
    return port_.waitForData(ms);
}

}  // namespace kvr::test
