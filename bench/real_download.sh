#!/usr/bin/env bash
# Downloads through the real window against an out-of-process HTTPS server,
# beside curl, curl + fsync of the file, and wget on the same files, in the
# same run. Prints medians, ratios to curl, the longest GUI-thread gap, peak
# memory growth and CPU. Asserts nothing; not part of CI.
#
#   bench/real_download.sh [build dir] [runs]      (defaults: build, 5)
#
# Needs nginx (Debian nginx-light), Xvfb, curl, wget, openssl. nginx is
# started on a free loopback port with a CA and a certificate made here, and
# stopped at the end; everything lives in one temporary folder.
set -euo pipefail

BUILD=${1:-build}
RUNS=${2:-5}
DRIVER=$(realpath "$BUILD/bench/bench_window_download")
[ -x "$DRIVER" ] || { echo "no $DRIVER: build the project first" >&2; exit 1; }
for tool in nginx Xvfb curl wget openssl; do
    command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 1; }
done

WORK=$(mktemp -d /tmp/reelwick-bench.XXXXXX)
chmod 755 "$WORK"   # the nginx worker may run as another user
NGINX_PID=""
XVFB_PID=""
cleanup() {
    [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# --- CA and server certificate for 127.0.0.1
cd "$WORK"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Reelwick bench CA" \
    -keyout ca.key -out ca.pem -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > ext.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
    -extfile ext.cnf -out server.pem 2>/dev/null

# --- files (random bytes, so nothing compresses)
mkdir -p www out
chmod 755 www
head -c 256M /dev/urandom > www/big.bin
for i in $(seq 0 7); do head -c 32M /dev/urandom > "www/m$i.bin"; done
for i in $(seq 0 63); do head -c 2M /dev/urandom > "www/s$i.bin"; done
for mb in 16 64 1024; do head -c "${mb}M" /dev/urandom > "www/size$mb.bin"; done
ln -s big.bin www/size256.bin
sync   # the files' own write-back must not run during the first runs

# --- nginx on a free loopback port
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p nginx/tmp
cat > nginx/nginx.conf <<CONF
worker_processes 1;
daemon off;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/error.log warn;
events { worker_connections 256; }
http {
    access_log off;
    sendfile on;
    keepalive_requests 10000;
    client_body_temp_path $WORK/nginx/tmp;
    proxy_temp_path $WORK/nginx/tmp;
    types { video/mp4 bin; }
    server {
        listen 127.0.0.1:$PORT ssl;
        ssl_certificate $WORK/server.pem;
        ssl_certificate_key $WORK/server.key;
        root $WORK/www;
    }
}
CONF
nginx -c "$WORK/nginx/nginx.conf" -p "$WORK/nginx" &
NGINX_PID=$!
BASE="https://127.0.0.1:$PORT"
up=""
for _ in $(seq 100); do curl -sf --cacert ca.pem -o /dev/null "$BASE/s0.bin" && { up=1; break; }; sleep 0.05; done
[ -n "$up" ] || { echo "nginx did not start:" >&2; cat "$WORK/nginx/error.log" >&2; exit 1; }

# --- Xvfb
DISPLAY_NO=$(( 90 + RANDOM % 400 ))
Xvfb ":$DISPLAY_NO" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NO" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$DISPLAY_NO" ] && break; sleep 0.05; done

# --- the program's folder: the bench CA trusted, no update server
APP="$WORK/app"
mkdir -p "$APP/config_setting"
printf '[network]\nextra_ca_file = %s\n' "$WORK/ca.pem" > "$APP/config_setting/profile.ini"

urls() { for f in "$@"; do printf '%s/%s\n' "$BASE" "$f"; done; }
fresh() { rm -rf out; mkdir -p out; sync; }

# Each tool prints "<wall s> <cpu s> <machine cpu s>": the machine's figure is
# what all processes and kernel threads spent meanwhile (/proc/stat), so that
# it holds the write-back the kernel's flusher threads do for sync.
TIMEFORMAT='%R %U %S'
TICK=$(getconf CLK_TCK)
machine_busy() { awk 'NR == 1 { print $2 + $3 + $4 + $7 + $8 + $9 }' /proc/stat; }
cpu_time() { # the command's wall and CPU (its children's user + system)
    local t b0 b1
    b0=$(machine_busy)
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 | tail -1 )
    b1=$(machine_busy)
    awk -v m="$(( b1 - b0 ))" -v tick="$TICK" '{ printf "%.4f %.4f %.2f\n", $1, $2 + $3, m / tick }' <<<"$t"
}
run_curl() { # files...
    local args=()
    for f in "$@"; do args+=(-o "out/$f" "$BASE/$f"); done
    curl -s --cacert ca.pem -Z --parallel-max 8 "${args[@]}"
}
run_curl_fsync() {
    run_curl "$@"
    (cd out && sync "$@")
}
run_wget() {
    for f in "$@"; do wget -q --ca-certificate=ca.pem -O "out/$f" "$BASE/$f" & done
    wait
}
run_reelwick() { # pool files...
    local pool=$1; shift
    local line
    line=$("$DRIVER" "$APP" "$WORK/out" "$pool" $(urls "$@") 2>/dev/null | grep '^RESULT' || true)
    echo "${line#RESULT }"
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) { print "nan"; exit } if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk -v c="$1" '{ print $c }' "$2" | median; }

bench_case() { # name pool files...
    local name=$1 pool=$2; shift 2
    local r
    : > "$WORK/curl.t"; : > "$WORK/fsync.t"; : > "$WORK/wget.t"; : > "$WORK/rw.t"
    for _ in $(seq "$RUNS"); do
        # Runs alternate between the tools so that drift hits them alike.
        fresh; cpu_time run_curl "$@" >> "$WORK/curl.t"
        fresh; cpu_time run_curl_fsync "$@" >> "$WORK/fsync.t"
        fresh; cpu_time run_wget "$@" >> "$WORK/wget.t"
        fresh; r=$(run_reelwick "$pool" "$@"); [ -n "$r" ] && echo "$r" >> "$WORK/rw.t"
    done
    local c cf wg rw rcpu ccpu gap gapmax mem done rows
    c=$(col 1 "$WORK/curl.t"); ccpu=$(col 2 "$WORK/curl.t")
    cf=$(col 1 "$WORK/fsync.t"); wg=$(col 1 "$WORK/wget.t")
    # sync's own CPU holds little of the write-back: the kernel's flusher
    # threads do it, while Reelwick's fsync does it on its own threads. The
    # machine's CPU holds both.
    local cfcpu cfm rwm
    cfcpu=$(col 2 "$WORK/fsync.t"); cfm=$(col 3 "$WORK/fsync.t"); rwm=$(col 10 "$WORK/rw.t")
    rw=$(col 1 "$WORK/rw.t"); rcpu=$(col 2 "$WORK/rw.t"); gap=$(col 3 "$WORK/rw.t")
    gapmax=$(awk '{ print $3 }' "$WORK/rw.t" | sort -g | tail -1)
    mem=$(col 4 "$WORK/rw.t")
    done=$(awk '{ d += $5; n += $6 } END { printf "%d/%d", d, n }' "$WORK/rw.t")
    local gapat
    gapat=$(awk '{ printf "%s ", $7 }' "$WORK/rw.t")
    local gapcpu guicpu
    gapcpu=$(col 8 "$WORK/rw.t"); guicpu=$(col 9 "$WORK/rw.t")
    local idlegap
    idlegap=$(col 11 "$WORK/rw.t")
    printf '| %s | %.3f s | %.3f s | %.3f s | %.3f s | %.2f | %.2f | %.3f / %.3f s (%.2f) | %.3f s (%.2f) | %.2f / %.2f s (%.2f) | %s ms median, %s ms max (began at %ss; GUI thread ran %s ms of it; a thread that only sleeps: %s ms median) | %s s | %s KiB | %s |\n' \
        "$name" "$rw" "$c" "$cf" "$wg" "$(echo "$rw / $c" | bc -l)" "$(echo "$rw / $cf" | bc -l)" \
        "$rcpu" "$ccpu" "$(echo "$rcpu / $ccpu" | bc -l)" "$cfcpu" "$(echo "$rcpu / $cfcpu" | bc -l)" "$rwm" "$cfm" "$(echo "$rwm / $cfm" | bc -l)" "$gap" "$gapmax" "$gapat" "$gapcpu" "$idlegap" "$guicpu" "$mem" "$done"
}

# One file of each size, Reelwick beside curl (paired runs): time per MiB
# and memory growth should not depend on the size.
size_case() { # MiB
    local mb=$1 r
    : > "$WORK/curl.t"; : > "$WORK/rw.t"
    for _ in $(seq "$SIZE_RUNS"); do
        fresh; cpu_time run_curl "size$mb.bin" >> "$WORK/curl.t"
        fresh; r=$(run_reelwick 8 "size$mb.bin"); [ -n "$r" ] && echo "$r" >> "$WORK/rw.t"
    done
    local c rw mem
    c=$(col 1 "$WORK/curl.t"); rw=$(col 1 "$WORK/rw.t"); mem=$(col 4 "$WORK/rw.t")
    printf '| %s MiB | %.3f s | %.2f ms | %.3f s | %.2f ms | %.2f | %s KiB |\n' "$mb" "$rw" \
        "$(echo "$rw * 1000 / $mb" | bc -l)" "$c" "$(echo "$c * 1000 / $mb" | bc -l)" "$(echo "$rw / $c" | bc -l)" "$mem"
}

echo "Reelwick window under Xvfb against nginx over loopback HTTPS; medians of $RUNS runs."
echo "| case | Reelwick | curl | curl + fsync | wget | ratio to curl | ratio to curl + fsync | CPU Reelwick / curl (ratio) | CPU curl + fsync (Reelwick's ratio to it) | machine CPU Reelwick / curl + fsync (ratio) | longest GUI gap | GUI thread CPU | peak memory growth | rows done |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
mapfile -t SMALL < <(for i in $(seq 0 63); do echo "s$i.bin"; done)
mapfile -t MID < <(for i in $(seq 0 7); do echo "m$i.bin"; done)
bench_case "1 × 256 MiB" 8 big.bin
bench_case "8 × 32 MiB, pool 8" 8 "${MID[@]}"
bench_case "64 × 2 MiB, pool 8" 8 "${SMALL[@]}"

SIZE_RUNS=$(( RUNS < 3 ? RUNS : 3 ))
echo
echo "One file by size; medians of $SIZE_RUNS paired runs."
echo "| size | Reelwick | per MiB | curl | per MiB | ratio to curl | peak memory growth |"
echo "|---|---|---|---|---|---|---|"
for mb in 16 64 256 1024; do size_case "$mb"; done

# --- start-up on the same display: the window's first paint beside an empty Qt window
STARTUP="$(dirname "$DRIVER")/bench_startup"
if [ -x "$STARTUP" ]; then
    echo
    REELWICK_BENCH_QPA=xcb "$STARTUP" $(( RUNS > 9 ? RUNS : 9 ))
fi

# --- what the machine alone does to an idle thread under the same kinds of load
STALLS="$(dirname "$DRIVER")/bench_machine_stalls"
if [ -x "$STALLS" ]; then
    echo
    "$STALLS" "$WORK" 3
fi
