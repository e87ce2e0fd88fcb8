#!/usr/bin/env bash
# Remakes the README's screenshots (docs/screenshot-*.png) from the real
# window at its default size, under a virtual X server, against the fake
# world of the end-to-end run (platform, signing service, update server):
#   scripts/screenshots.sh [build folder]      (default: build)
# Builds the program and the fake world first when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
program="$build/reelwick"
fakes="$build/tests/reelwick_fake_world"
if [ ! -x "$program" ] || [ ! -x "$fakes" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target reelwick reelwick_fake_world
fi
for tool in Xvfb xdotool import xdpyinfo; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d /tmp/reelwick-shots.XXXXXX)
app="$work/app"; mkdir -p "$app"
cp "$program" "$app/reelwick"
log="$app/stdout.log"
pids=()
cleanup() {
  exec 3>&- 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "screenshots failed: $*"; echo "--- program output:"; cat "$log" 2>/dev/null || true; exit 1; }
source "$root/tests/e2e/lib.sh"
batch_rows() { grep -c "^\['v0e2e[0-9]*', '作品" "$log" || true; }
batch_rows_at_least() { [ "$(batch_rows)" -ge "$1" ]; }

# The fake world with an author of 54 posts (three pages); it serves until its
# standard input closes.
start_fake_world "$fakes" 54
start_display 130 160

# Started from the build folder so that it finds img/ (window icon).
( cd "$build" && exec env -u QT_QPA_PLATFORM "$app/reelwick" >"$log" 2>"$app/stderr.log" ) &
program_pid=$!; pids+=($program_pid)
wid=""
find_window() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$app/stderr.log")"
  wid=$(xdotool search --name '^Reelwick$' 2>/dev/null | head -1); [ -n "$wid" ]
}
wait_for 30 "the window" find_window
wait_for 20 "the version check" has_line "<Response [200]>"
click() { xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"; }
# Positions in the window at its default size (793 x 533): the input line,
# and the navigation entries (64 px apart).
input() { click 430 30; }
nav() { click 41 $((32 + 64 * $1)); }
shot() {
  sleep 0.3   # let the last repaint reach the screen
  import -window "$wid" "$root/docs/screenshot-$1.png"
  echo "docs/screenshot-$1.png"
}

# Single page: paste a share text, Enter.
nav 0
input
xdotool type --delay 2 "看看这个视频 https://$short/s/7300000000000000001 复制此链接"
xdotool key Return
wait_for 30 "the single row" has_line "添加成功"
shot single

# Batch page: a profile address, Enter; 54 rows.
nav 1
input
xdotool type --delay 2 "https://$web/user/MS4wLjABAAAAe2eAuthor?from=share"
xdotool key Return
wait_for 60 "54 batch rows" batch_rows_at_least 54
shot batch

# Download every row of the batch page (the context menu's first entry ticks
# them all), for the history page.
click 430 200 3
sleep 0.5
xdotool key Down Return
sleep 0.3
click "${batch_download_x:-266}" "${batch_download_y:-478}"
wait_for 60 "the batch download" has_line "所有下载器已完成任务。"

# Settings page: "检查登录" (the fake world's cookie is signed in, its
# signing service answers).
nav 2
click 704 101
wait_for 20 "the login check" has_line "签名方式：签名服务（签名服务可用）"
shot settings
nav 3
shot about
# The history page: the batch page's downloads, newest first.
nav 5
shot history
