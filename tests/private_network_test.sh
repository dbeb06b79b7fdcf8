#!/usr/bin/env bash
# What private-network.sh gives its command: the player's port free while another program holds it outside, and a
# loopback that works. Skipped (77) where no network namespace can be made.
set -euo pipefail
port=47631
unshare --net true 2>/dev/null || { echo "skipped: no network namespace can be made here"; exit 77; }

holder=$(mktemp -d "${TMPDIR:-/tmp}/zd-port.XXXXXX")
trap 'kill "$pid" 2>/dev/null; rm -rf "$holder"' EXIT
# Another program on the port, here; it says when it listens.
# Address reuse as the player has it: a player test's connections may still be closing on the port.
python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()
open(sys.argv[2], "w").close()
s.accept()' "$port" "$holder/listening" &
pid=$!
for _ in $(seq 100); do [ -e "$holder/listening" ] && break; sleep 0.1; done
[ -e "$holder/listening" ] || { echo "FAIL: the port could not be held here"; exit 1; }

env -u ZD_TEST_NETWORK "$(dirname "$0")/private-network.sh" python3 -c '
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(("127.0.0.1", int(sys.argv[1])))
server.listen()
client = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)
client.sendall(b"ping")
print(server.accept()[0].recv(4).decode())' "$port" | grep -qx ping || { echo "FAIL: the port was not free inside"; exit 1; }
echo "the port is free on the command's own loopback"
