#!/usr/bin/env bash
# Installs what is missing, builds Lumivel and starts it (with the local stand-in server once it exists).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

scripts/install-deps.sh

build="${LUMIVEL_BUILD_DIR:-$root/build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMIVEL_BUILD_TESTS=OFF
cmake --build "$build" -j "$(nproc)"

server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then
        kill "$server_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

if [ -x "$build/platform/server/lumivel-server" ]; then
    "$build/platform/server/lumivel-server" --port 8090 &
    server_pid=$!
fi

"$build/VidivuVO/Lumivel" "$@"
