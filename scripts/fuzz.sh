#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/ and runs each for the given seconds (default 30), two at a time:
#
#   scripts/fuzz.sh [seconds] [target...]      targets: livereader eventlisting ...
#
# Each target starts from its seed corpus fuzz/corpus/<target>/ and keeps the new inputs it
# finds interesting in a working corpus outside the repository (build-fuzz/work/<target>/, or
# $KVR_FUZZ_WORK/<target>/), which later runs start from too. A clean run exits 0. A finding (a
# crash, a sanitizer report, a leak, a time-out, a property the target checks) fails the run;
# its input is saved as build-fuzz/findings/<target>-crash-<hash> (see docs/developing.md: Fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(livereader eventlisting userlisting settings lingua password dates publishmarks)
fi

scripts/setup.sh --fuzz
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz --target fuzzers --parallel "$(nproc)"

work=${KVR_FUZZ_WORK:-build-fuzz/work}
mkdir -p build-fuzz/findings build-fuzz/logs
# The targets write files and databases for every input: on a memory file system their
# forced writes cost nothing.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run() {
  local t=$1
  mkdir -p "$work/$t"
  build-fuzz/bin/fuzz_"$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$t-" \
    "$work/$t" "fuzz/corpus/$t" >"build-fuzz/logs/$t.log" 2>&1
}

failed=()
pids=()
names=()
lanes=$(nproc)
((lanes > 2)) && lanes=2
for t in "${targets[@]}"; do
  run "$t" &
  pids+=($!)
  names+=("$t")
  if ((${#pids[@]} == lanes)); then
    wait "${pids[0]}" || failed+=("${names[0]}")
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed+=("${names[$i]}")
done

printf '%-14s %10s %9s %7s %7s %7s\n' target runs exec/s cov ft corpus
for t in "${targets[@]}"; do
  log=build-fuzz/logs/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.*ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.*corp: \([0-9]*\).*/\1/p' <<<"$last")
  printf '%-14s %10s %9s %7s %7s %7s\n' "$t" "${runs:--}" "${speed:--}" "${cov:--}" "${ft:--}" \
    "${corp:--}"
done
for t in "${failed[@]}"; do
  echo "--- fuzz_$t found a fault (build-fuzz/logs/$t.log):"
  grep -E 'ERROR|property violated|runtime error|Test unit written' -A3 "build-fuzz/logs/$t.log" | head -30
done
echo "fuzz: $((${#targets[@]} - ${#failed[@]})) passed, ${#failed[@]} failed"
((${#failed[@]} == 0))
