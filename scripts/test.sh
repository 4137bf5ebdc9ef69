#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test. Under CI (CI=true) the tests run
# a second time in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
(cd build && ctest --output-on-failure --parallel "$(nproc)")
if [ "${CI:-}" = "true" ] || [ "${1:-}" = "--sanitize" ]; then
  scripts/build.sh build-asan -DKVR_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  (cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
     ctest --output-on-failure --parallel "$(nproc)")
fi
