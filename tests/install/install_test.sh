#!/usr/bin/env bash
# Installs the build into a throwaway prefix and checks what a desktop finds there: the program, its page
# extension, the desktop entry and the metainfo (with Debian's validators), the icon at every size. The installed
# program then starts: its window carries the entry's StartupWMClass and the theme's icon, and its web process
# loads the installed page extension. Uninstalling leaves no file behind, and no folder the install made, while a
# folder that was there before stays.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR (inside tests/desktop-session.sh).
set -euo pipefail
build=$1
source=$2
app_id=com.quorvane.file

prefix=$(mktemp -d "${TMPDIR:-/tmp}/zd-install.XXXXXX")
manifest=$build/install_manifest.txt
folders=$build/install_folders.txt
# The build tree's own records (from a user's install) come back at the end; this install starts without them.
[ -f "$manifest" ] && cp "$manifest" "$prefix.manifest"
[ -f "$folders" ] && mv "$folders" "$prefix.folders"
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  if [ -f "$prefix.manifest" ]; then mv "$prefix.manifest" "$manifest"; else rm -f "$manifest"; fi
  if [ -f "$prefix.folders" ]; then mv "$prefix.folders" "$folders"; else rm -f "$folders"; fi
  rm -rf "$prefix"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A folder of the prefix that was there before the install, as share/applications usually is.
mkdir -p "$prefix/share/applications"
cmake --install "$build" --prefix "$prefix" >/dev/null

expected="bin/zizarodudava
lib/zizarodudava/web-extensions/zd_page_extension.so
share/applications/$app_id.desktop
share/doc/zizarodudava/copyright"
for size in 16 24 32 48 64 128 256 512; do
  expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
expected+=$'\n'"share/icons/hicolor/scalable/apps/$app_id.svg
share/metainfo/$app_id.metainfo.xml"
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$installed" = "$(LC_ALL=C sort <<<"$expected")" ] || fail "installed files differ:"$'\n'"$installed"

for size in 16 24 32 48 64 128 256 512; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  actual=$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
  [ "$actual" = "${size}x${size}" ] || fail "$png is $actual"
done

echo "== desktop-file-validate"
desktop-file-validate "$prefix/share/applications/$app_id.desktop"
echo "passed"
echo "== appstreamcli validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$app_id.metainfo.xml"

# The installed program, found on PATH, with the prefix's share folder as a system data folder.
home=$prefix/home
mkdir -p "$home/data" "$home/config" "$home/cache" "$home/state"
PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share:/usr/share XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config \
  XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state zizarodudava >"$prefix/output.txt" 2>&1 &
program_pid=$!
# Waits bounded far beyond a busy machine's start-up, ended as soon as what they wait for is there.
window=
for _ in $(seq 600); do
  # Other tests' windows come and go on the same display; a tree that changes under the query is asked again.
  window=$({ xwininfo -root -tree 2>/dev/null || true; } | awk '/"ZizaroduDava"/ {print $1; exit}')
  [ -n "$window" ] && break
  kill -0 "$program_pid" 2>/dev/null || fail "the installed program ended: $(cat "$prefix/output.txt")"
  sleep 0.2
done
[ -n "$window" ] || fail "the installed program opened no window"

wm_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/$app_id.desktop")
xprop -id "$window" WM_CLASS | grep -q "\"$wm_class\"\$" || fail "WM_CLASS is $(xprop -id "$window" WM_CLASS)"
# The theme gives the window every size it has; the built-in fallback is one 32 x 32 image.
icon_sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon (' | wc -l)
[ "$icon_sizes" -gt 1 ] || fail "the window's icon is not the installed theme's"

extension=$prefix/lib/zizarodudava/web-extensions/zd_page_extension.so
loaded=
for _ in $(seq 600); do
  grep -qsF "$extension" /proc/[0-9]*/maps && { loaded=yes; break; }
  sleep 0.2
done
[ -n "$loaded" ] || fail "no web process loaded $extension"
kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
program_pid=

# A file the user put into a folder the install made keeps that folder.
echo "mine" >"$prefix/share/metainfo/notes.txt"
cmake -D MANIFEST="$manifest" -P "$source/cmake/uninstall.cmake" >/dev/null
left=$(find "$prefix" -path "$prefix/home" -prune -o ! -type d -print | grep -v '/output.txt$' || true)
[ "$left" = "$prefix/share/metainfo/notes.txt" ] || fail "left after uninstalling: $left"
folders_left=$(cd "$prefix" && find . -mindepth 1 -type d ! -path ./home ! -path './home/*' | sed 's|^\./||' | LC_ALL=C sort)
[ "$folders_left" = $'share\nshare/applications\nshare/metainfo' ] || fail "folders left after uninstalling:"$'\n'"$folders_left"
echo "installed, started and uninstalled"
