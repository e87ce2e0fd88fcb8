#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# one after the other, at lower priority.
#   bash scripts/fuzz.sh [seconds-per-target] [target ...]   (default 60 s, every fuzz/fuzz_*.cpp)
#   bash scripts/fuzz.sh 5        short smoke run (a few minutes with the build)
# Seed corpora are in fuzz/corpus/<target>/ (read only); new inputs go to
# fuzz-out/<target>/, crashing inputs to fuzz-out/<target>/crash-* and the
# log to fuzz-out/<target>.log. Exits non-zero when any target found a failure.
# Minimise a finding:  build-fuzz/fuzz/<target> -minimize_crash=1 -runs=10000 <crash file>
# Reproduce one:       build-fuzz/fuzz/<target> <crash file>
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
shift || true
[ "${FUZZ_SKIP_DEPS:-0}" = 1 ] || bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DREELWICK_SANITIZE=fuzz -DREELWICK_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
fi
cmake --build build-fuzz -j"$(nproc)" --target $targets

# Undefined behaviour ends the run like a crash; leaks of Qt's process-wide
# caches are not findings.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

status=0
for t in $targets; do
  mkdir -p "fuzz-out/$t" "fuzz/corpus/$t"
  echo "== $t: ${secs}s"
  start=$(date +%s)
  if ! nice -n "${FUZZ_NICE:-10}" ./build-fuzz/fuzz/"$t" \
      -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="fuzz-out/$t/" "fuzz-out/$t" "fuzz/corpus/$t" >"fuzz-out/$t.log" 2>&1; then
    echo "!! $t found a failure: see fuzz-out/$t.log and fuzz-out/$t/crash-* / timeout-* / oom-*"
    grep -E 'property violated|detail:|ERROR: |runtime error|SUMMARY' "fuzz-out/$t.log" | head -5 || true
    status=1
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "fuzz-out/$t.log" | tail -1 || true)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "fuzz-out/$t.log" | tail -1 || true)
  rss=$(sed -n 's/^stat::peak_rss_mb: *//p' "fuzz-out/$t.log" | tail -1 || true)
  corp=$( (grep -oE 'corp: [0-9]+/[0-9]+[a-zA-Z]*' "fuzz-out/$t.log" || true) | tail -1 | sed 's/corp: //')
  cov=$( (grep -oE 'cov: [0-9]+' "fuzz-out/$t.log" || true) | tail -1 | sed 's/cov: //')
  echo "   $t: $((`date +%s` - start))s, executions ${execs:-?}, exec/s ${rate:-?}, corpus ${corp:-?} (files/bytes), coverage ${cov:-?} edges, peak RSS ${rss:-?} MB"
done
exit $status
