#!/usr/bin/env bash
# Takes the user guide's screenshots with the programs' headless mode (--screenshot) on a fresh
# demo installation, into docs/images/. Usage: scripts/make-screenshots.sh [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
out="$top/docs/images"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Offscreen, on a screen given by size: the windows open at their described sizes where the
# screen has room, so the guide's pictures are taken on one that has it.
screen() {
  printf '{ "screens": [ { "name": "%s", "x": 0, "y": 0, "width": %d, "height": %d, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 } ] }\n' \
    "$1x$2" "$1" "$2" >"$tmp/screen-$1x$2.json"
  echo "offscreen:configfile=$tmp/screen-$1x$2.json"
}
QT_QPA_PLATFORM=$(screen 1920 1200)
export QT_QPA_PLATFORM

"$build/apps/kaotool" demo "$tmp/demo" >/dev/null
editor=("$build/apps/kaoeditpk" --home "$tmp/demo")
"${editor[@]}" --screenshot "$out/splash.png" --show splash
# One portrait changed before the browser's picture, so that its mark shows.
for size in l M s; do
  "$build/apps/kaotool" export "$tmp/demo/game/grp/KAO_$size.V13" 33 "$tmp/changed_$size.png" >/dev/null
done
"$build/apps/kaotool" write --home "$tmp/demo" --set main --cg 5 "$tmp/changed_l.png" "$tmp/changed_M.png" \
  "$tmp/changed_s.png" >/dev/null
"${editor[@]}" --screenshot "$out/browser.png" --show preview
# The browser on a small screen (1280 x 720, as 1920 x 1080 at 150 %) and, left as large as the
# screen the last time (maximised), on a 2560 x 1440 one: the grid fills it.
QT_QPA_PLATFORM=$(screen 1280 720) "${editor[@]}" --screenshot "$out/browser-small.png" --show preview
printf 'category=0\npage=0\nscript=gb\nwidth=9999\nheight=9999\n' >"$tmp/demo/kaoedit-browser-pk.ini"
QT_QPA_PLATFORM=$(screen 2560 1440) "${editor[@]}" --screenshot "$out/browser-large.png" --show preview
rm "$tmp/demo/kaoedit-browser-pk.ini"
"${editor[@]}" --screenshot "$out/editor.png" --show editor
"${editor[@]}" --screenshot "$out/effect.png" --show effect
"${editor[@]}" --screenshot "$out/zoom.png" --show zoom
"${editor[@]}" --screenshot "$out/colour.png" --show colour
"$build/apps/kaotool" export "$tmp/demo/game/grp/KAO_l.V13" 33 "$tmp/photo.png" >/dev/null
"${editor[@]}" --screenshot "$out/cutting.png" --show "cut=$tmp/photo.png"
"$build/apps/Set" --home "$tmp/demo" --screenshot "$out/settings.png"
# The list of changed portraits: two portraits replaced by CG 33's pictures, one of them put back.
for size in l M s; do
  "$build/apps/kaotool" export "$tmp/demo/game/grp/KAO_$size.V13" 33 "$tmp/33_$size.png" >/dev/null
done
for cg in 5 1300; do
  "$build/apps/kaotool" write --home "$tmp/demo" --set main --cg "$cg" "$tmp/33_l.png" "$tmp/33_M.png" "$tmp/33_s.png" >/dev/null
done
"$build/apps/kaotool" restore --home "$tmp/demo" --set main --cg 1300 >/dev/null
"${editor[@]}" --screenshot "$out/changed.png" --show changed
# The pack window: a pack made in another demo from three changed portraits (one of them
# compressed), opened on this demo, where CG 5 was changed above: a conflict.
"$build/apps/kaotool" demo "$tmp/other" >/dev/null
for cg in 5 1301 1302; do
  from=$((cg % 1000 + 40))
  for size in l M s; do
    "$build/apps/kaotool" export "$tmp/other/game/grp/KAO_$size.V13" "$from" "$tmp/p${cg}_$size.png" >/dev/null
  done
  "$build/apps/kaotool" write --home "$tmp/other" --set main --cg "$cg" "$tmp/p${cg}_l.png" "$tmp/p${cg}_M.png" \
    "$tmp/p${cg}_s.png" >/dev/null
done
"$build/apps/kaotool" pack make --home "$tmp/other" --set main --name "秋季头像" --author "demo" \
  --description "三个头像：换成了别的武将的样子" "$tmp/autumn.kaopack" >/dev/null
"${editor[@]}" --screenshot "$out/packs.png" --show "pack=$tmp/autumn.kaopack"
echo "screenshots in $out"
