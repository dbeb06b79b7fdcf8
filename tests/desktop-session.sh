#!/usr/bin/env bash
# Runs its arguments inside a throwaway desktop session: a fresh HOME and XDG folders, a virtual display,
# a private session bus and an unlocked gnome-keyring. Every test runs inside it, in CI and by hand.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

session=$(mktemp -d "${TMPDIR:-/tmp}/zd-session.XXXXXX")
trap 'rm -rf "$session"' EXIT

export HOME="$session/home"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$session/run"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The GTK file chooser would otherwise try to reach dconf.
export GSETTINGS_BACKEND=memory

status=0
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
  dbus-run-session -- bash -c '
    eval "$(printf %s throwaway-session-password | gnome-keyring-daemon --unlock --components=secrets)"
    export GNOME_KEYRING_CONTROL
    "$@"' zd-session "$@" || status=$?
exit "$status"
