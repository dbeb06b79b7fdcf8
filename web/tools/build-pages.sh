#!/usr/bin/env bash
# Builds the pages once for every build tree: installs the locked packages when the lockfile changed, builds
# the pages and writes what the program embeds into web/out. Build trees that run at the same time wait
# for each other.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p out
exec 9>out/.build.lock
flock 9

# Node trusts only its own certificate list; the registry is reached with the system's trusted authorities too.
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
  export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
if ! cmp -s package-lock.json node_modules/.zd-installed-lockfile; then
  npm ci --no-audit --no-fund
  cp package-lock.json node_modules/.zd-installed-lockfile
fi
node_modules/.bin/tsc --noEmit -p .
node_modules/.bin/vite build --logLevel warn
node tools/embed-pages.mjs out
