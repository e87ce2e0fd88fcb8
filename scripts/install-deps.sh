#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Reelwick needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PKGS=(
  build-essential cmake pkg-config
  qtbase5-dev qtbase5-dev-tools libqt5svg5-dev libqt5svg5
  libqt5sql5 libqt5sql5-sqlite sqlite3   # download history (Qt SQL + SQLite driver); sqlite3 CLI for its tests
  libcurl4-openssl-dev ca-certificates curl
  libcpp-httplib-dev libssl-dev openssl
  xvfb xauth x11-apps x11-utils xdotool imagemagick fonts-wqy-microhei
  clang libclang-rt-14-dev
  qttranslations5-l10n                   # qtbase_zh_CN.qm: the toolkit's standard buttons in Chinese
  e2fsprogs mount util-linux diffutils   # the loop-disk run (mkfs.ext4, losetup, mountpoint, dmesg, cmp)
  qtwebengine5-dev                       # the sign-in window's embedded browser (a library loaded when it opens)
  libsecret-1-dev                        # a Chromium browser's cookie key kept in the Secret Service
)

# The real-window download benchmark (bench/real_download.sh) also needs an
# out-of-process web server and wget: scripts/install-deps.sh --bench
if [ "${1:-}" = "--bench" ]; then
  PKGS+=(nginx-light wget)
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
