#!/usr/bin/env bash
# check-package.sh BUILD_DIR: makes the .deb from BUILD_DIR, unpacks it into a temporary root and
# checks what a Debian user gets: the files where desktops look for them, a valid desktop entry
# and AppStream file, library dependencies, and a game that runs headless from the unpacked root
# with its own assets.
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$work"/pkg/lanebeat_*.deb)
dpkg-deb -x "$deb" "$work/root"

for f in usr/bin/lanebeat usr/bin/lanebeat-server usr/lib/lanebeat/lanebeat-video-ffmpeg.so usr/lib/lanebeat/lanebeat-check usr/lib/lanebeat/lanebeat_webkit.so \
         usr/share/lanebeat/assets/pages/privacy.html usr/share/lanebeat/assets/pages/privacy.jpg \
         usr/share/lanebeat/assets/video/intro.mp4 \
         usr/share/lanebeat/assets/scenes/GameScene.json usr/share/lanebeat/assets/audio/songs/songs.json \
         usr/share/applications/org.lanebeat.Lanebeat.desktop usr/share/metainfo/org.lanebeat.Lanebeat.metainfo.xml \
         usr/share/icons/hicolor/48x48/apps/lanebeat.png usr/share/icons/hicolor/256x256/apps/lanebeat.png \
         usr/share/man/man6/lanebeat.6.gz usr/share/man/man1/lanebeat-server.1.gz; do
  [ -s "$work/root/$f" ] || fail "$f is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libsqlite3 libcurl libavcodec libwebkit2gtk fonts-dejavu-core; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends does not name $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section is not games"

desktop-file-validate "$work/root/usr/share/applications/org.lanebeat.Lanebeat.desktop"
appstreamcli validate --no-net --explain "$work/root/usr/share/metainfo/org.lanebeat.Lanebeat.metainfo.xml" >"$work/as.log" 2>&1 ||
  { cat "$work/as.log" >&2; fail "AppStream metadata"; }
zcat "$work/root/usr/share/man/man6/lanebeat.6.gz" | grep -q 'headless' || fail "the man page lacks the options"

# Moved after unpacking, as a relocated install would be: the game must still find its assets
# beside itself and not in this build tree.
mv "$work/root" "$work/elsewhere"
env -u LANEBEAT_ASSETS "$work/elsewhere/usr/bin/lanebeat" --headless --autoplay --seconds 20 --log-level debug \
  --data-dir "$work/data" --events "$work/events.jsonl" >"$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "the installed game did not run"; }
grep -q "assets from $work/elsewhere/usr/share/lanebeat/assets" "$work/data/lanebeat.log" ||
  { grep -i assets "$work/data/lanebeat.log" >&2 || true; fail "the installed game did not use its own assets"; }
grep -q '"event":"state","new":"Playing"' "$work/events.jsonl" ||
  { head -5 "$work/events.jsonl" >&2; fail "no run in the installed game's events"; }
"$work/elsewhere/usr/bin/lanebeat-server" --help >/dev/null || fail "the server does not start"
echo "package ok: $(basename "$deb"), $(du -k "$deb" | cut -f1) KB"
