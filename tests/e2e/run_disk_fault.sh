#!/usr/bin/env bash
# End-to-end, root only: a download onto an ext4 disk whose backing store runs
# out half-way and comes back before the end. The kernel loses the write-back
# of the middle of the file; whatever the download then reports, no file under
# its final name may differ from the body that was sent (the disk is mounted
# again before the comparison, so the bytes are read from the disk, not from
# the page cache). Skipped (exit 77) with the reason when this machine cannot
# do it: not root, no loop devices, no tmpfs or ext4 mount.
#   run_disk_fault.sh <disk_fault_driver binary>
set -uo pipefail
driver="$1"
size_mib=48

skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "needs root (loop device and mounts)"
for tool in losetup mkfs.ext4 mount umount; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed"
done

work=$(mktemp -d /tmp/reelwick-diskfault.XXXXXX)
store="$work/store"; mnt="$work/mnt"; control="$work/control"
mkdir -p "$store" "$mnt" "$control"
loopdev=""
cleanup() {
  mountpoint -q "$mnt" && umount "$mnt"
  [ -n "$loopdev" ] && losetup -d "$loopdev" 2>/dev/null
  mountpoint -q "$store" && umount "$store"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "DISK FAULT E2E FAILED: $*"; echo "--- driver:"; cat "$work/driver.out" 2>/dev/null; exit 1; }

# The backing store: a small tmpfs holding a sparse image larger than itself.
mount -t tmpfs -o size=96m tmpfs "$store" 2>/dev/null || skip "this machine may not mount a tmpfs"
truncate -s 256M "$store/disk.img"
loopdev=$(losetup --find --show "$store/disk.img" 2>/dev/null) || { loopdev=""; skip "no loop device available"; }
# No journal: a lost journal write would make the disk read-only at once and
# hide the lost data write-back this run is about.
mkfs.ext4 -q -F -O ^has_journal -E lazy_itable_init=0 "$loopdev" >/dev/null 2>&1 || fail "mkfs.ext4 failed"
mount -o errors=continue "$loopdev" "$mnt" 2>/dev/null || skip "this machine may not mount an ext4 loop device"
mkdir -p "$mnt/save"
sync

# Fill the store: from now on every write-back to the disk fails.
dd if=/dev/zero of="$store/filler" bs=1M status=none 2>/dev/null
echo "store full: $(df -h --output=avail "$store" | tail -1 | tr -d ' ') left"

"$driver" "$mnt/save" "$control" "$size_mib" >"$work/driver.out" 2>&1 &
driver_pid=$!
end=$((SECONDS + 120))
until [ -e "$control/half" ]; do
  kill -0 "$driver_pid" 2>/dev/null || fail "the driver ended before half of the body"
  [ $SECONDS -lt $end ] || fail "timed out waiting for half of the body"
  sleep 0.1
done
# Let the write-back of what came so far meet the full store.
sync -f "$mnt" 2>/dev/null || true
sleep 1
# The store comes back before the end of the download.
rm -f "$store/filler"
touch "$control/go"
wait "$driver_pid" || fail "the driver failed"
result=$(grep '^END ' "$work/driver.out") || fail "no result line"
echo "download: $result"
echo "kernel: $(dmesg 2>/dev/null | grep -cE 'I/O error|data loss' || true) lines about the disk (dmesg)"

# Read back from the disk itself.
sync
umount "$mnt" || fail "umount failed"
mount -o errors=continue "$loopdev" "$mnt" || fail "mounting again failed"
finals=0
while IFS= read -r -d '' f; do
  finals=$((finals + 1))
  cmp -s "$f" "$control/body" || fail "$(basename "$f") is under its final name and differs from the body sent: $(cmp "$f" "$control/body" | head -1)"
done < <(find "$mnt/save" -type f -name '*.mp4' -print0)
case "$result" in
  "END 0 "*) [ "$finals" = 1 ] || fail "the row ended done but $finals final files are there" ;;
  *) [ "$finals" = 0 ] || fail "the row failed but a final file is there"
     case "$result" in *"RECORDED 1"*) fail "a failed row was recorded in the history" ;; esac ;;
esac
echo "PASS: $finals final file(s), none differs from the body sent"
