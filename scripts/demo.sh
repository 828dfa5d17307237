#!/usr/bin/env bash
# Builds the launcher and runs its console mode against a local demo shard:
# the fixture update server on 127.0.0.1 with generated game data, a
# generated Ultima Online folder and a demo ClassicUO.exe (a shell script that
# reports what it was given). Shows --cli status, update, status again and play.
#
#   bash scripts/demo.sh [--window] [build-dir]
#
# With --window it then opens the launcher's window on the current display
# against the same demo shard, until the window is closed.
#
# Everything the demo makes lives in one temporary folder (HOME points there,
# so the launcher's data folder is <tmp>/home/AppData/Local/Tarvex); it is
# removed at the end unless TARVEX_DEMO_KEEP=1.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
window=0
if [ "${1:-}" = "--window" ]; then window=1; shift; fi
build="${1:-$repo/build}"
display="${DISPLAY:-}"
if [ "$window" = 1 ] && [ -z "$display" ]; then
    echo "demo.sh --window needs a display (DISPLAY is not set)" >&2
    exit 1
fi

echo "== building the launcher in $build"
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarvex-launcher
launcher="$build/app/tarvex-launcher"

demo="$(mktemp -d "${TMPDIR:-/tmp}/tarvex-demo-XXXXXX")"
server_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then exec 3>&-; wait "$server_pid" 2>/dev/null || true; fi
    if [ "${TARVEX_DEMO_KEEP:-0}" = 1 ]; then echo "== kept $demo"; else rm -rf "$demo"; fi
}
trap cleanup EXIT

echo "== making the demo shard in $demo"
# The player's Ultima Online folder: the files the folder check asks for.
mkdir -p "$demo/uo"
for f in anim.mul anim.idx animdata.mul cliloc.enu texmaps.mul texidx.mul light.mul lightidx.mul unifont.mul; do
    printf 'demo %s\n' "$f" > "$demo/uo/$f"
done
# The shard's patched data, published as chunks.
mkdir -p "$demo/patch"
head -c 3000000 /dev/urandom > "$demo/patch/art.mul"
head -c 200000 /dev/urandom > "$demo/patch/gumpart.mul"
# The demo game client.
mkdir -p "$demo/cuo"
cat > "$demo/cuo/ClassicUO.exe" <<'GAME'
#!/bin/sh
echo "demo ClassicUO started with $# arguments in $(pwd)"
echo "settings.json says:"
cat settings.json
echo
echo "(this line went to standard error)" >&2
GAME
python3 "$repo/tests/fixtures/update_server.py" publish "$demo/server" "$demo/patch" \
    --cuo-dir "$demo/cuo" --generated "demo-1" >/dev/null

# The server reads its standard input from fd 3 of this script and ends when
# that closes, so it never outlives the demo.
exec 3> >(exec python3 "$repo/tests/fixtures/update_server.py" serve "$demo/server" --port-file "$demo/port" >/dev/null)
server_pid=$!
for _ in $(seq 100); do [ -s "$demo/port" ] && break; sleep 0.1; done
port="$(cat "$demo/port")"
echo "== update server on http://127.0.0.1:$port"

export HOME="$demo/home"
unset LOCALAPPDATA USERPROFILE TARVEX_PROFIL TARVEX_SUNUCU TARVEX_KANAL DISPLAY
data="$HOME/AppData/Local/Tarvex"
mkdir -p "$data"
cat > "$data/config.json" <<CONFIG
{
  "uo_dir": "$demo/uo",
  "account": "demo",
  "base_url": "http://127.0.0.1:$port"
}
CONFIG

# status before and after the update: what is pending, then nothing.
for command in status update status play; do
    echo
    echo "== $launcher --cli $command"
    "$launcher" --cli "$command"
done

# The game runs on its own; give the demo script a moment to finish.
sleep 1
echo
echo "== $data/logs/classicuo.log"
cat "$data/logs/classicuo.log"

if [ "$window" = 1 ]; then
    echo
    echo "== $launcher (window; close it to end the demo)"
    DISPLAY="$display" "$launcher"
fi
