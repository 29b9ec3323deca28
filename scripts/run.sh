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
    # The stand-in server and the app share one signing salt (216 characters of the URL-safe base64 alphabet),
    # generated on the first run and kept readable only by the user. The server writes its address and the salt
    # into the app's settings (AppConfig.ini, group "app": ApiBaseUrl, ApiSignSalt) before it reports that it
    # listens, so the app started below talks to it.
    server_dir="$HOME/.lumivel/server"
    server_config="$server_dir/lumivel-server.ini"
    server_log="$server_dir/server.log"
    mkdir -p "$server_dir" "$HOME/.lumivel/config"
    chmod 700 "$server_dir"
    # Secrets are generated once each, never printed; a section that exists is kept as it is.
    secret() { head -c "$1" /dev/urandom | base64 -w 0 | tr '+/' '-_'; }
    (umask 077 && touch "$server_config")
    if ! grep -q '^signSalt=.' "$server_config"; then
        (umask 077 && printf '[server]\nsignSalt=%s\n' "$(secret 162)" >> "$server_config")
    fi
    # The cloud storage account the server keeps uploads for: the bucket and the access and secret keys that sign
    # upload tokens. The server hands them to the app with the salt.
    if ! grep -q '^secretKey=.' "$server_config"; then
        (umask 077 && printf '[storage]\nbucket=lumivel-%s\naccessKey=%s\nsecretKey=%s\n' \
            "$(head -c 6 /dev/urandom | od -An -tx1 | tr -d ' \n')" "$(secret 30)" "$(secret 30)" >> "$server_config")
    fi
    # The translation API's credentials: an application id of 17 digits and a secret of 20 letters and digits.
    # The server checks every translation request's signature with them and hands them to the app.
    if ! grep -q '^secret=.' "$server_config"; then
        (umask 077 && printf '[translate]\nappId=%s\nsecret=%s\n' \
            "$(tr -dc '0-9' < /dev/urandom | head -c 17)" "$(tr -dc 'A-Za-z0-9' < /dev/urandom | head -c 20)" \
            >> "$server_config")
    fi
    "$build/platform/server/lumivel-server" --port 8090 --config "$server_config" --data "$server_dir" \
        --app-settings "$HOME/.lumivel/config/AppConfig.ini" > "$server_log" 2>&1 &
    server_pid=$!
    for _ in $(seq 100); do
        if grep -q "listening" "$server_log" 2>/dev/null || ! kill -0 "$server_pid" 2>/dev/null; then
            break
        fi
        sleep 0.1
    done
    if ! grep -q "listening" "$server_log" 2>/dev/null; then
        # The server never shares its port: with another program (an earlier lumivel-server, say) on 8090 it
        # stops at once and says so in its log.
        if grep -q "already in use" "$server_log" 2>/dev/null; then
            echo "lumivel-server did not start: port 8090 is already in use (is another lumivel-server running?" \
                "stop it first); the app runs without it" >&2
        else
            echo "lumivel-server did not start (see $server_log); the app runs without it" >&2
        fi
        server_pid=""
    fi
fi

# The app; the script ends (and the server with it) when its window has closed. Without a display it runs on a
# virtual X server.
app="$build/VidivuVO/Lumivel"
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display (DISPLAY and WAYLAND_DISPLAY are not set): running Lumivel under Xvfb (xvfb-run)" >&2
    xvfb-run -a -s "-screen 0 1600x1000x24" "$app" "$@" || status=$?
else
    "$app" "$@" || status=$?
fi
exit "$status"
