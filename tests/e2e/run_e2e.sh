#!/usr/bin/env bash
# End-to-end run of the real program, as a user would: under a virtual X
# server, against the fake world (platform, signing service, update server).
#   run_e2e.sh <reelwick binary> <reelwick_fake_world binary> [screenshot folder]
# Single page: paste a share text, parse, tick the row, download, check the file.
# Batch page: paste a profile address, parse, select all from the context menu,
# download, check the files. Screenshots of every stage go to the folder
# (default: e2e-shots beside this run's application directory).
set -euo pipefail
program="$1"; fakes="$2"
work=$(mktemp -d /tmp/reelwick-e2e.XXXXXX)
shots="${3:-$work/shots}"
mkdir -p "$shots"
app="$work/app"; mkdir -p "$app"
cp "$program" "$app/reelwick"   # the working folders and settings live beside the program
log="$app/stdout.log"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

fail() { echo "E2E FAILED: $*"; echo "--- program output:"; cat "$log" 2>/dev/null || true; exit 1; }

source "$(dirname "$0")/lib.sh"
count_lines() { grep -cxF -- "$1" "$log" || true; }
at_least() { [ "$(count_lines "$2")" -ge "$1" ]; }
batch_rows_at_least() { [ "$(grep -c "^\['v0e2e[0-9]', '作品" "$log" || true)" -ge "$1" ]; }

start_fake_world "$fakes"

start_display 90 120

# The program, started from the build's folder so that it finds img/ (window icon).
( cd "$(dirname "$program")" && exec env -u QT_QPA_PLATFORM "$app/reelwick" >"$log" 2>"$app/stderr.log" ) &
program_pid=$!; pids+=($program_pid)
wid=""
find_window() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$app/stderr.log")"
  wid=$(xdotool search --name '^Reelwick$' 2>/dev/null | head -1); [ -n "$wid" ]
}
wait_for 30 "the window" find_window
wait_for 20 "the version check" has_line "<Response [200]>"
click() { xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"; }
shot() { import -window root "$shots/$1.png"; }
shot 01-start

# --- single page
click 430 30
xdotool type --delay 5 "look at this https://$short/s/7300000000000000001 copy the link"
click 734 31
wait_for 30 "the single row" has_line "添加成功"
shot 02-single-parsed
click 211 97           # the check box of row 0
click 329 476          # 下载
wait_for 30 "single download" has_line "Download finished: 0"
wait_for 10 "single completion" has_line "所有下载器已完成任务。"
shot 03-single-downloaded
single="$app/save_video/端到端测试视频7300000000000000001.mp4"
[ -f "$single" ] || fail "missing $single"
size=$(stat -c %s "$single")
[ "$size" -ge $((300 * 1024)) ] || fail "short file $single ($size bytes)"
head -1 "$single" | grep -qx "v0e2e7300000000000000001:0" || fail "wrong content in $single"
ls "$app/save_video" | grep -q '\.part$' && fail "a .part file was left"

# --- batch page
click 41 96            # 批量解析
click 430 30
xdotool type --delay 5 "https://$web/user/MS4wLjABAAAAe2eAuthor?from=share"
click 734 31
wait_for 30 "the end of the listing" has_line "条件满足退出循环"
wait_for 10 "five batch rows" batch_rows_at_least 5
shot 04-batch-parsed
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
before=$(visible_windows)
menu_open() { [ "$(visible_windows)" -gt "$before" ]; }
click 480 250 3        # context menu on the table
wait_for 10 "the context menu" menu_open
shot 05-batch-menu
click 535 240          # 选择状态切换: select all
click 329 476          # 下载
for r in 0 1 2 3 4; do wait_for 30 "batch row $r" has_line "Download finished: $r"; done
wait_for 10 "batch completion" at_least 2 "所有下载器已完成任务。"
shot 06-batch-downloaded
for k in 0 1 2 3 4; do
  f="$app/save_video/作品$k.mp4"
  [ -f "$f" ] || fail "missing $f"
  head -1 "$f" | grep -qx "v0e2e$k:0" || fail "wrong content in $f"
done
ls "$app/save_video" | grep -q '\.part$' && fail "a .part file was left"
grep -q 'ttwid=e2e' "$log" && fail "a cookie reached standard output"

echo "E2E passed: single and batch downloads on disk; screenshots in $shots"
exit 0
