#pragma once
// The servers the tests start for themselves (PostgreSQL, an MQTT broker) listen on loopback.

namespace kvr::test {

// A loopback TCP port nothing listens on now; 0 when none could be had.
int freeLoopbackPort();

}  // namespace kvr::test
