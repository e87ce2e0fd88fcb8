#!/usr/bin/env bash
# Builds Reelwick with its tests and runs them all; then runs the whole suite
# again under AddressSanitizer + UndefinedBehaviorSanitizer, and the threaded
# tests under ThreadSanitizer. Each stage has its own build folder; any
# failure (a failed test or a sanitizer report) fails the script.
#   REELWICK_SKIP_SANITIZERS=1  only the normal build and tests (and the portable stage)
#   REELWICK_TSAN=0             leave out the ThreadSanitizer stage
#   REELWICK_PORTABLE=0         leave out the portable wake-up stage
# The last stage builds with -DREELWICK_PORTABLE_WAKE=ON (the GUI thread woken
# the way every platform but Linux wakes it) and runs the threaded tests.
# The sign-in window's test (label webengine) runs the real embedded browser
# under the offscreen platform in the normal stage only: the sanitizer stages
# leave it out, Chromium is not built for the checkers and its own threads and
# allocators would only report what is not ours.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

stage() {
  echo
  echo "================================================================"
  echo "== $*"
  echo "================================================================"
  stage_start=$SECONDS
}
stage_done() { echo "== done in $((SECONDS - stage_start)) s"; }

bash scripts/install-deps.sh

stage "Build and test (RelWithDebInfo, build/)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j2 --timeout 600)
stage_done

# Sanitizer builds need neither the benchmarks nor the fuzz targets.
portable_stage() {
  [ "${REELWICK_PORTABLE:-1}" = 0 ] && return 0
  stage "Portable wake-up: threaded tests (build-portable/, -DREELWICK_PORTABLE_WAKE=ON, ctest -L threaded)"
  cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELWICK_PORTABLE_WAKE=ON \
    -DREELWICK_BENCHES=OFF -DREELWICK_FUZZ=OFF >/dev/null
  local targets
  targets=$(cd build-portable && ctest -N -L threaded | sed -n 's/^ *Test *#[0-9]*: *//p')
  # shellcheck disable=SC2086
  cmake --build build-portable -j"$jobs" --target $targets
  (cd build-portable && ctest --output-on-failure -j2 --timeout 600 -L threaded)
  stage_done
}

if [ "${REELWICK_SKIP_SANITIZERS:-0}" = 1 ]; then
  portable_stage
  exit 0
fi

stage "AddressSanitizer + UndefinedBehaviorSanitizer: full suite (build-asan/)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DREELWICK_SANITIZE=address \
  -DREELWICK_BENCHES=OFF -DREELWICK_FUZZ=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(cd build-asan && ctest --output-on-failure -j2 --timeout 600 -LE webengine)
stage_done

if [ "${REELWICK_TSAN:-1}" = 0 ]; then
  portable_stage
  exit 0
fi

label=threaded
stage "ThreadSanitizer: threaded tests (build-tsan/, ctest -L $label)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DREELWICK_SANITIZE=thread \
  -DREELWICK_BENCHES=OFF -DREELWICK_FUZZ=OFF >/dev/null
targets=$(cd build-tsan && ctest -N -L "$label" -LE webengine | sed -n 's/^ *Test *#[0-9]*: *//p')
# shellcheck disable=SC2086
cmake --build build-tsan -j"$jobs" --target $targets
(cd build-tsan && ctest --output-on-failure -j2 --timeout 600 -L "$label" -LE webengine)
stage_done

portable_stage
