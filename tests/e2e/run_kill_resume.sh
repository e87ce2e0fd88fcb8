#!/usr/bin/env bash
# End-to-end: the real program killed with SIGKILL in the middle of a
# download, started again, the row downloaded again. The fake world's log must
# show a range request from the size of the .part left behind, and the file
# must equal the source. A third run finds the video in the history and makes
# no request.
#   run_kill_resume.sh <reelwick binary> <reelwick_fake_world binary>
set -euo pipefail
program="$1"; fakes="$2"
work=$(mktemp -d /tmp/reelwick-kill.XXXXXX)
app="$work/app"; mkdir -p "$app"
cp "$program" "$app/reelwick"
log="$app/stdout.log"

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

fail() { echo "KILL/RESUME E2E FAILED: $*"; echo "--- program output:"; cat "$log" 2>/dev/null || true;
         echo "--- fake world:"; cat "$work/fw.out" 2>/dev/null || true; exit 1; }
source "$(dirname "$0")/lib.sh"

start_fake_world "$fakes"

start_display 121 129

program_pid=""
wid=""
find_window() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$app/stderr.log")"
  wid=$(xdotool search --name '^Reelwick$' 2>/dev/null | head -1); [ -n "$wid" ]
}
start_program() {
  : >"$log"
  ( cd "$(dirname "$program")" && exec env -u QT_QPA_PLATFORM "$app/reelwick" >"$log" 2>"$app/stderr.log" ) &
  program_pid=$!; pids+=($program_pid)
  wait_for 30 "the window" find_window
  wait_for 20 "the version check" has_line "<Response [200]>"
}
click() { xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"; }
# Parse the slow video's share link on the single page, tick row 0, press 下载.
download_slow_row() {
  click 430 30
  xdotool type --delay 5 "https://$short/s/7300000000000000099"
  click 734 31
  wait_for 30 "the single row" has_line "添加成功"
  click 211 97
  click 329 476
}

video="v0e2e7300000000000000099"
final="$app/save_video/端到端测试视频7300000000000000099.mp4"
part="$final.part"
part_size() { stat -c %s "$part" 2>/dev/null || echo 0; }

# --- run 1: killed while the line is held half-way
start_program
download_slow_row
held() { [ "$(part_size)" -ge $((512 * 1024)) ] && grep -q "^PLAY $video -$" "$work/fw.out"; }
wait_for 30 "half of the body in the .part" held
kill -KILL "$program_pid"
wait "$program_pid" 2>/dev/null || true
[ -f "$final" ] && fail "a final file exists after the kill"
[ -f "$final.meta" ] || fail "no sidecar beside the .part"
kept=$(part_size)
[ "$kept" -gt 0 ] || fail "the .part is gone"
echo "kept $kept bytes in the .part"

# --- run 2: the same row again continues from the .part
start_program
download_slow_row
wait_for 30 "the download" has_line "Download finished: 0"
grep -qxF "PLAY $video bytes=$kept-" "$work/fw.out" || fail "no range request from $kept"
has_line "继续下载 0 $part $kept" || fail "the program did not say it continues from $kept"
cmp -s "$final" "$work/slow_source.bin" || fail "the file differs from the source"
[ -e "$part" ] && fail "the .part was left"
[ -e "$final.meta" ] && fail "the sidecar was left"
kill "$program_pid"; wait "$program_pid" 2>/dev/null || true

# --- run 3: the history knows it; nothing is requested
before=$(grep -c "^PLAY $video" "$work/fw.out")
start_program
download_slow_row
wait_for 30 "the completion" has_line "所有下载器已完成任务。"
after=$(grep -c "^PLAY $video" "$work/fw.out")
[ "$before" = "$after" ] || fail "a finished video was requested again"
count=$(sqlite3 "$app/config_setting/history.sqlite" 'select count(*) from downloads')
[ "$count" = "1" ] || fail "history holds $count records, not 1"

echo "Kill/resume E2E passed: range from $kept bytes, file equals the source, skipped on the third run"
exit 0
