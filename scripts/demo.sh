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
# Beside the update server runs a demo shard web site on 127.0.0.1 (the
# fixture site server): news with a picture and an online count, and small
# pages behind the window's links. The news picture is a data: address, the
# only kind of outside picture the page's security policy lets it show.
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
site_pid=""
cleanup() {
    if [ -n "$server_pid" ]; then exec 3>&-; wait "$server_pid" 2>/dev/null || true; fi
    if [ -n "$site_pid" ]; then exec 4>&-; wait "$site_pid" 2>/dev/null || true; fi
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

# The shard's web site: its routes as the fixture site server takes them.
python3 - "$demo/site.json" <<'SITE'
import base64, json, sys
picture = '''<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 160 160">
<defs><radialGradient id="g" cx="50%" cy="62%" r="55%"><stop offset="0" stop-color="#ffd27a"/>
<stop offset=".45" stop-color="#e85a3a"/><stop offset="1" stop-color="#2a1408"/></radialGradient></defs>
<rect width="160" height="160" fill="#1a120b"/><rect x="22" y="40" width="116" height="104" rx="6" fill="#3a2a1c"/>
<path d="M40 144V86a40 40 0 0 1 80 0v58z" fill="#0d0906"/><ellipse cx="80" cy="118" rx="38" ry="30" fill="url(#g)"/>
<path d="M80 82c10 16 18 24 12 40-3 8-9 12-12 12s-10-4-12-12c-4-14 4-22 12-40z" fill="#ffe3a0" opacity=".85"/>
<rect x="14" y="30" width="132" height="12" rx="3" fill="#5a4330"/></svg>'''
image = "data:image/svg+xml;base64," + base64.b64encode(picture.encode()).decode()
news = {"items": [
    {"date": "2026-12-28T18:00:00Z", "title": "Demo sunucusu açıldı",
     "summary": "Bu duyurular demo sitesinden geliyor: başlatıcı haberleri, resmi ve çevrimiçi sayısını "
                "sitenin /api/news ve /api/status adreslerinden alır.",
     "image": image, "url": "/news/1"},
    {"date": "2026-12-21", "title": "Kış etkinliği: Britain limanında kar festivali", "summary": None, "image": None, "url": None},
    {"date": "2026-12-14", "title": "Lonca savaşları için kayıtlar açıldı", "summary": None, "image": None, "url": None},
    {"date": "2026-12-07", "title": "Bakım tamamlandı", "summary": None, "image": None, "url": None},
]}
def page(title):
    html = "<!doctype html><meta charset=utf-8><title>%s</title><h1>%s</h1><p>Tarvex demo sitesi.</p>" % (title, title)
    return {"body": html, "headers": ["Content-Type: text/html; charset=utf-8"]}
routes = {
    "/api/news": {"body": json.dumps(news, ensure_ascii=False), "headers": ["Content-Type: application/json"]},
    "/api/status": {"body": json.dumps({"online": 42, "up": True}), "headers": ["Content-Type: application/json"]},
    "/": page("Tarvex"), "/guides": page("Rehber"), "/guides/rules": page("Kurallar"),
    "/news/1": page("Demo sunucusu açıldı"), "/discord": page("Discord"),
}
with open(sys.argv[1], "w") as f:
    json.dump(routes, f, ensure_ascii=False)
SITE
# Like the update server below, it ends when fd 4 of this script closes.
exec 4> >(exec python3 "$repo/tests/fixtures/site_server.py" "$(cat "$demo/site.json")" >"$demo/site.port")
site_pid=$!
for _ in $(seq 100); do grep -q '^PORT ' "$demo/site.port" 2>/dev/null && break; sleep 0.1; done
site_port="$(sed -n 's/^PORT //p' "$demo/site.port")"
echo "== demo site on http://127.0.0.1:$site_port"

python3 "$repo/tests/fixtures/update_server.py" publish "$demo/server" "$demo/patch" \
    --cuo-dir "$demo/cuo" --generated "demo-1" \
    --options "{\"shard\": {\"website\": \"http://127.0.0.1:$site_port\", \"discord\": \"http://127.0.0.1:$site_port/discord\"}}" >/dev/null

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
