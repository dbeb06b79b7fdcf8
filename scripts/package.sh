#!/usr/bin/env bash
# Installs what is needed, builds the program (Release, without test hooks) and makes its Debian package from the
# same install rules as `cmake --install`: build/app/zizarodudava_<version>_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake --preset app -D CMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build/app -j "$(nproc)"
(cd build/app && cpack -G DEB)
