# Shared by the scripts that drive the real program under a virtual X server
# against the fake world. The caller sets work (its temporary folder), app
# (the program's folder), log (the program's stdout), pids (an array) and
# fail(); it sources this file after them.

# wait_for <seconds> <description> <command...>: polls until the command succeeds.
wait_for() {
  local limit="$1" what="$2"; shift 2
  local end=$((SECONDS + limit))
  until "$@"; do
    [ $SECONDS -lt $end ] || fail "timed out waiting for: $what"
    sleep 0.2
  done
}
has_line() { grep -qxF -- "$1" "$log"; }

# start_fake_world <fake world binary> [arguments after the app folder...]:
# serves until its standard input (fd 3 here) closes; sets short and web.
start_fake_world() {
  local fakes="$1"; shift
  mkfifo "$work/fw.in"
  "$fakes" "$app" "$@" <"$work/fw.in" >"$work/fw.out" 2>&1 & pids+=($!)
  exec 3>"$work/fw.in"
  wait_for 20 "fake world" grep -q READY "$work/fw.out"
  short=$(awk '/^short_host/ {print $3}' "$app/config_setting/profile.ini")
  web=$(awk '/^web_host/ {print $3}' "$app/config_setting/profile.ini")
}

# start_display <first> <last>: a virtual display of our own, on the first
# free number of the range; sets disp and DISPLAY. -noreset: the server must
# not reset when the probe disconnects, or the program could connect in the
# middle of that reset and fail.
start_display() {
  disp=""
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then disp=":$n"; break; fi
  done
  [ -n "$disp" ] || fail "no free display number"
  Xvfb "$disp" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 & pids+=($!)
  export DISPLAY="$disp"
  wait_for 20 "X server" xdpyinfo -display "$disp"
}
