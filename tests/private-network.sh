#!/usr/bin/env bash
# Runs its arguments in a network of their own where the runner can make one (as root, as CI runs): the loopback
# then holds only their servers, so the player's fixed port is free whatever else runs on the machine. Elsewhere,
# and inside a network this script made already, they run on the machine's network as before.
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 command [args...]" >&2
  exit 2
fi

if [ -z "${ZD_TEST_NETWORK:-}" ] && unshare --net true 2>/dev/null && command -v ip >/dev/null; then
  export ZD_TEST_NETWORK=private
  exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' private-network "$@"
fi
export ZD_TEST_NETWORK=${ZD_TEST_NETWORK:-shared}
exec "$@"
