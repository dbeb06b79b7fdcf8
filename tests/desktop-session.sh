#!/usr/bin/env bash
# Runs its arguments inside a throwaway desktop session: a fresh HOME and XDG folders, a virtual display,
# a private session bus and an unlocked gnome-keyring, on a network of its own where one can be made
# (tests/private-network.sh). Every test runs inside it, in CI and by hand.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

[ -n "${ZD_TEST_NETWORK:-}" ] || exec "$(dirname "$0")/private-network.sh" "$0" "$@"

session=$(mktemp -d "${TMPDIR:-/tmp}/zd-session.XXXXXX")
# A helper process of the web view may still be writing its caches here as the session ends; a clean-up that fails
# then must not turn the command's own status into a failure.
trap 'rm -rf "$session" 2>/dev/null || { sleep 1; rm -rf "$session"; } || true' EXIT

export HOME="$session/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The GTK file chooser would otherwise try to reach dconf.
export GSETTINGS_BACKEND=memory
# Keep the accessibility bridge out: where it is installed, GTK would load it into every test program, and
# LeakSanitizer reports what it keeps until exit.
export NO_AT_BRIDGE=1
export GTK_A11Y=none

status=0
# Large enough for the window's configured 1440 x 900; tests/e2e/small_screen_test.py tries a smaller screen. The
# server never resets: a reset as its last client leaves would drop a program opening the display at that moment,
# as happens when many tests' windows come and go.
xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp -noreset" \
  dbus-run-session -- bash -c '
    # In the foreground, so that the keyring ends with this session instead of outliving it.
    printf %s throwaway-session-password |
      gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null &
    keyring=$!
    for _ in $(seq 100); do
      dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true" && break
      sleep 0.1
    done
    status=0
    "$@" || status=$?
    kill "$keyring" 2>/dev/null
    wait "$keyring" 2>/dev/null
    exit "$status"' zd-session "$@" || status=$?
exit "$status"
