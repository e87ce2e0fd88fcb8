#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   bash scripts/fuzz.sh [seconds-per-target]   (default 60)
# Seed corpora are in fuzz/corpus/<target>/; new inputs go to fuzz-out/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
secs="${1:-60}"
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DREELWICK_SANITIZE=fuzz -DREELWICK_FUZZ=ON \
  -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
cmake --build build-fuzz -j"$(nproc)" --target $targets
status=0
for t in $targets; do
  mkdir -p "fuzz-out/$t" "fuzz/corpus/$t"
  echo "== $t: ${secs}s"
  if ! ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ./build-fuzz/fuzz/"$t" \
      -max_total_time="$secs" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="fuzz-out/$t/" "fuzz-out/$t" "fuzz/corpus/$t" 2>"fuzz-out/$t.log"; then
    echo "!! $t found a failure: see fuzz-out/$t.log"; status=1
  fi
  grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "fuzz-out/$t.log" | tr '\n' ' '; echo
done
exit $status
