#!/usr/bin/env bash
# Sets up the machine, builds the program and starts it.
#
# Unless --no-sim is given, the simulated unit (sim/demo.conf) is started first on a
# pseudo-terminal, and the program's "Porte.stp" makes it serial port 1, so the program has a
# unit to find. With --no-sim the program uses the serial ports as they are (see README).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build

app=build/app
if [ "${1:-}" != "--no-sim" ]; then
  link=/tmp/kvr220-sim-$$
  build/app/kvr220-sim --link "$link" --config sim/demo.conf </dev/null >/dev/null &
  sim=$!
  trap 'kill $sim 2>/dev/null || true' EXIT
  for _ in $(seq 50); do [ -e "$link" ] && break; sleep 0.1; done
  printf 'COM1=%s\r\n' "$link" > "$app/Porte.stp"
elif grep -qs 'kvr220-sim-' "$app/Porte.stp"; then
  rm -f "$app/Porte.stp"  # left by a run with the simulator
fi
"$app/kvr220"
