#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running ZizaroduDava need.
# Safe to run again: apt skips what is already there. With --bench, also what only the benchmarks need; with --fuzz,
# what only the fuzz targets need.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git
  # the linker of the test builds (CMakePresets.json): their many test programs link in seconds
  lld
  # core libraries
  libssl-dev libsecp256k1-dev libcrypto++-dev nlohmann-json3-dev libicu-dev
  libzip-dev zlib1g-dev libcurl4-openssl-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev
  # window, web view, key store
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libsimdjson-dev
  # a second HTTP client for the player tests
  curl
  # loopback HTTPS stand-in for the anchor relay in tests
  libcpp-httplib-dev
  # poster tools (video, pdf, documents) and the documents' HTML previews; ffmpeg makes test media
  ffmpegthumbnailer poppler-utils libreoffice-writer-nogui ffmpeg
  # previews in the web view: WAV, WebM and Ogg from base and good; MP4 and MOV from libav (a no-recommends
  # install leaves these out)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # desktop session for tests: virtual display, session bus, keyring, WebDriver
  xvfb xauth dbus gnome-keyring libgl1-mesa-dri fonts-dejavu-core webkit2gtk-driver
  # the loopback of the test session's own network, where the runner may make one
  iproute2
  # drives for the tests that unplug one and plug it back: ext4 and exFAT images on loop devices (exFAT through FUSE
  # where the kernel has none)
  e2fsprogs exfatprogs exfat-fuse
  # reads the X clipboard after a page copies to it
  xclip
  python3
  # real pointer drags in the window tests (XTest)
  libxtst-dev
  # the small-screen and install window tests: a window manager for the work area, xwininfo and xprop to read windows
  openbox
  x11-utils
  # the desktop files: icons drawn from the brand mark, and the validators of the entry and the metainfo
  librsvg2-bin desktop-file-utils appstream
)

# The web server the player's benchmark measures against, and the photographs the catalogue benchmarks make their
# thumbnails from (scripts/bench.sh only).
[ "${1:-}" = "--bench" ] && packages+=(nginx-light mate-backgrounds)
# The fuzz preset's compiler and its libFuzzer runtime (scripts/fuzz.sh only).
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The page build: Debian's Node and npm, unless the machine already has its own.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
