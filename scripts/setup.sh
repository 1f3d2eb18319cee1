#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: when all are present it only
# checks and returns at once. With --fuzz it also installs what the fuzzers need.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-svg-dev libqt6sql6-sqlite qt6-qpa-plugins
  qcoro-qt6-dev
  libmpv-dev libtag1-dev libbz2-dev libicu-dev
  libsecret-1-dev gnome-keyring libsecret-tools python3-dbus nettle-dev
  libxcb-keysyms1-dev libx11-dev libxcb-shape0-dev
  qt6-translations-l10n desktop-file-utils appstream dbus
  fonts-material-design-icons-iconfont fonts-noto-cjk
  libcpp-httplib-dev libqrencode-dev libssl-dev nlohmann-json3-dev
  xvfb xauth xdotool ffmpeg flac sqlite3 curl python3
  mpv pulseaudio pulseaudio-utils
  libsqlite3-dev libopencc-dev libpinyin15-dev libebur128-dev libuchardet-dev
  python3-mutagen wavpack
)
# The fuzzers (bench/fuzz/run.sh) alone need clang and its libFuzzer runtime: `setup.sh --fuzz`.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
