# The release's programs run as a user runs them, under Wine (sourced by check-windows.sh, which
# sets $app, the unpacked release, and $work, a folder of the run's own, and starts Wine).
#
# kaotool's commands on a demo installation; two writers at once; a writer killed in the middle
# of a save and the next command's rollback; a full disk; the code pages; the game folder from
# the registry; the three window programs' first windows.

# kaotool of the release, its output in $work/out and $work/err with Windows' line ends (CR LF)
# read as lines; returns its exit status.
kt() {
  local rc=0
  timeout 600 "$kao_wine" "$app/kaotool.exe" "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
  return "$rc"
}
# A path of this system as the Windows programs see it (Wine's Z: drive).
wp() { kao_winpath "$1"; }

check_fail() {
  echo "windows: check failed: $*" >&2
  echo "--- stdout:" >&2; cat "$work/out" >&2 2>/dev/null || true
  echo "--- stderr:" >&2; cat "$work/err" >&2 2>/dev/null || true
  exit 1
}
expect_ok() { kt "$@" || check_fail "kaotool $* exited $?"; }

# A 24-bit BMP of one colour.
write_bmp() {
  python3 - "$1" "$2" "$3" "$4" <<'PY'
import struct, sys
path, w, h, colour = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4], 16)
row = bytes([colour & 255, colour >> 8 & 255, colour >> 16 & 255]) * w
row += b"\0" * ((4 - len(row) % 4) % 4)
pixels = row * h
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(path, "wb").write(header + info + pixels)
PY
}

portrait_bmps() {  # FOLDER COLOUR: L.bmp, M.bmp, S.bmp
  mkdir -p "$1"
  write_bmp "$1/L.bmp" 240 240 "$2"
  write_bmp "$1/M.bmp" 96 120 "$2"
  write_bmp "$1/S.bmp" 60 60 "$2"
}

# The pixel grid of a CG as the reader makes it, into a file.
grid_of() {  # LIBRARY CG OUT
  expect_ok grid "$(wp "$1")" "$2" "$(wp "$3")"
}

scenario_round_trip() {
  stage "kaotool: demo, write, restore, pack apply and pack remove"
  home="$work/demo"
  expect_ok demo "$(wp "$home")"
  [ -f "$home/Set.ini" ] && [ -f "$home/game/grp/KAO_M.V13" ] || check_fail "the demo installation is incomplete"
  lib="$home/game/grp/KAO_M.V13"
  expect_ok info "$(wp "$lib")"
  grep -q '^EntryCount=' "$work/out" || check_fail "info prints no EntryCount"
  grid_of "$lib" 5 "$work/before.grid"
  cp "$home/game/grp/KAO_l.V13" "$work/KAO_l.before"

  portrait_bmps "$work/red" ff2020
  expect_ok write --home "$(wp "$home")" --set main --cg 5 "$(wp "$work/red/L.bmp")" "$(wp "$work/red/M.bmp")" "$(wp "$work/red/S.bmp")"
  grid_of "$lib" 5 "$work/red.grid"
  cmp -s "$work/before.grid" "$work/red.grid" && check_fail "write left CG 5 as it was"

  expect_ok pack make --home "$(wp "$home")" --set main --cg 5 --name red "$(wp "$work/red.kaopack")"
  expect_ok restore --home "$(wp "$home")" --set main --cg 5
  grid_of "$lib" 5 "$work/restored.grid"
  cmp -s "$work/before.grid" "$work/restored.grid" || check_fail "restore did not bring CG 5 back"
  cmp -s "$work/KAO_l.before" "$home/game/grp/KAO_l.V13" || check_fail "restore left KAO_l.V13 changed"

  expect_ok pack apply --home "$(wp "$home")" "$(wp "$work/red.kaopack")"
  grid_of "$lib" 5 "$work/applied.grid"
  cmp -s "$work/red.grid" "$work/applied.grid" || check_fail "pack apply did not write the pack's CG 5"
  expect_ok pack list --home "$(wp "$home")" --set main
  grep -q red "$work/out" || check_fail "pack list does not name the pack applied"
  expect_ok pack remove --home "$(wp "$home")" --set main red
  grid_of "$lib" 5 "$work/removed.grid"
  cmp -s "$work/before.grid" "$work/removed.grid" || check_fail "pack remove did not bring CG 5 back"
  stage_done "round trip"
}

# The pictures of the added set, to be written over the main set's first CGs: a batch long
# enough to meet in the middle.
batch_pictures() {
  [ -d "$work/batch" ] && return 0
  expect_ok export-set --home "$(wp "$home")" --set added "$(wp "$work/batch")"
}

# Stops writer PID (SIGSTOP) the moment its save's journal is beside the set in FOLDER, and makes
# sure the journal is still there once it is stopped: the writer then holds the lock, its save half
# done. Watched from a tight loop: with one flush per phase the journal lives a few milliseconds.
stop_at_journal() {  # PID FOLDER
  python3 - "$1" "$2" <<'PY'
import os, signal, sys, time

pid, folder = int(sys.argv[1]), sys.argv[2]

def journal():
    try:
        return any(n.startswith("kaoedit-") and n.endswith(".journal") for n in os.listdir(folder))
    except FileNotFoundError:
        return False

def running():
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except FileNotFoundError:
        return False

deadline = time.monotonic() + 600
while time.monotonic() < deadline and running():
    if journal():
        os.kill(pid, signal.SIGSTOP)
        if journal():
            sys.exit(0)
        os.kill(pid, signal.SIGCONT)  # it had finished meanwhile
        sys.exit(2)
sys.exit(1)
PY
}

# A copy of the demo installation in FOLDER (seen by the programs as WINDOWS-FOLDER, by default
# its Z: path) whose Set.ini names the copy's own folders: the demo's names its own, so a plain
# copy would write into the demo.
copy_home() {  # FOLDER [WINDOWS-FOLDER]
  local seen=${2:-$(wp "$1")}
  [ -d "$1" ] && [ -z "$(ls -A "$1")" ] || { rm -rf "$1"; mkdir -p "$1"; }
  cp -a "$home/." "$1/"
  python3 - "$1/Set.ini" "$(wp "$home")" "$seen" <<'PY'
import sys
path, old, new = sys.argv[1], sys.argv[2].encode(), sys.argv[3].rstrip("\\").encode()
data = open(path, "rb").read()
for a, b in ((old, new), (old.replace(b"\\", b"/"), new.replace(b"\\", b"/"))):
    data = data.replace(a, b)
open(path, "wb").write(data)
PY
  grep -qF "$(wp "$home")" "$1/Set.ini" && check_fail "the copy's Set.ini still names the demo"
  return 0
}

# The pictures of the added set, written into copy FOLDER of the demo by a writer whose process
# id is left in $writer_pid, stopped half-way through its save; tried again while the save
# slips through between two looks.
start_stopped_writer() {  # FOLDER OUTPUT-STEM
  local attempt
  for attempt in 1 2 3 4 5; do
    copy_home "$1"
    "$kao_wine" "$app/kaotool.exe" import-set --home "$(wp "$1")" --set main "$(wp "$work/batch")" \
      >"$2.out" 2>"$2.err" </dev/null &
    writer_pid=$!
    if stop_at_journal "$writer_pid" "$1/game/grp"; then return 0; fi
    wait "$writer_pid" 2>/dev/null || true
  done
  check_fail "no writer could be caught in the middle of its save in five tries"
}

scenario_two_writers() {
  stage "two kaotool writers at once"
  batch_pictures
  local h="$work/writers" pid rc
  start_stopped_writer "$h" "$work/a"
  pid=$writer_pid
  # The second writer finds the set locked: told not to wait, it says so and writes nothing...
  if KAO_LOCK_WAIT_MS=0 kt write --home "$(wp "$h")" --set main --cg 300 "$(wp "$work/red/L.bmp")" \
       "$(wp "$work/red/M.bmp")" "$(wp "$work/red/S.bmp")"; then
    check_fail "a second writer wrote while the first held the set"
  fi
  grep -q '另一个程序正在读取或写入头像库' "$work/err" || check_fail "the second writer did not say the set is busy"
  # ... and given time, it waits for the first (let go on again) and then writes.
  kill -CONT "$pid"
  KAO_LOCK_WAIT_MS=600000 kt write --home "$(wp "$h")" --set main --cg 300 "$(wp "$work/red/L.bmp")" \
    "$(wp "$work/red/M.bmp")" "$(wp "$work/red/S.bmp")" || check_fail "the waiting writer failed"
  rc=0
  wait "$pid" || rc=$?
  [ "$rc" = 0 ] || { cat "$work/a.err" >&2; check_fail "the first writer failed ($rc)"; }
  grep -q '^written=240' "$work/a.out" || check_fail "the first writer did not write its 240 portraits"
  grid_of "$h/game/grp/KAO_M.V13" 300 "$work/w300.grid"
  grid_of "$home/game/grp/KAO_M.V13" 300 "$work/o300.grid"
  cmp -s "$work/w300.grid" "$work/o300.grid" && check_fail "the waiting writer's CG 300 is not in the library"
  rm -rf "$h"
  stage_done "two writers"
}

scenario_killed_writer() {
  stage "a writer killed in the middle of its save, rolled back by the next command"
  batch_pictures
  local h="$work/killed" pid f
  mkdir -p "$work/killed-before"
  cp "$home"/game/grp/*.V13 "$home"/game/grp/*.v13 "$work/killed-before/"
  start_stopped_writer "$h" "$work/k"
  pid=$writer_pid
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  compgen -G "$h/game/grp/kaoedit-*.journal" >/dev/null || check_fail "the killed writer left no journal to roll back"
  expect_ok export-set --home "$(wp "$h")" --set main "$(wp "$work/killed-export")"
  grep -q 'rolled back' "$work/err" || check_fail "the next command did not roll the save back"
  for f in "$work"/killed-before/*; do
    cmp -s "$f" "$h/game/grp/$(basename "$f")" || check_fail "$(basename "$f") differs from before the killed save"
  done
  rm -rf "$h" "$work/killed-export" "$work/killed-before"
  stage_done "killed writer"
}

scenario_full_disk() {
  stage "a full disk: a small file system as a Wine drive"
  local disk="$work/disk" drive="$WINEPREFIX/dosdevices/k:" free
  mkdir -p "$disk"
  if ! mount -t tmpfs -o size=320m tmpfs "$disk" 2>/dev/null; then
    kao_log "SKIPPED the full disk: mounting a small file system needs root"
    return 0
  fi
  copy_home "$disk" 'K:\'
  ln -sfn "$disk" "$drive"
  # Left: less room than a portrait's journal and originals take.
  free=$(df --output=avail -B1 "$disk" | tail -1)
  fallocate -l $((free - 64 * 1024)) "$disk/filler" 2>/dev/null || head -c $((free - 64 * 1024)) /dev/zero >"$disk/filler" || true
  mkdir -p "$work/full-before"
  cp "$disk"/game/grp/*.V13 "$disk"/game/grp/*.v13 "$work/full-before/"
  if kt write --home 'K:\' --set main --cg 7 "$(wp "$work/red/L.bmp")" "$(wp "$work/red/M.bmp")" "$(wp "$work/red/S.bmp")"; then
    check_fail "a write on a full disk reported success"
  fi
  grep -q '磁盘空间不足' "$work/err" || check_fail "the full disk was not named as the cause"
  for f in "$work"/full-before/*; do
    cmp -s "$f" "$disk/game/grp/$(basename "$f")" || check_fail "$(basename "$f") changed by the failed write"
  done
  if find "$disk" -name '*.part' | grep -q .; then check_fail "the failed write left temporaries"; fi
  # Room again: the same write goes through.
  rm -f "$disk/filler"
  kt write --home 'K:\' --set main --cg 7 "$(wp "$work/red/L.bmp")" "$(wp "$work/red/M.bmp")" "$(wp "$work/red/S.bmp")" \
    || check_fail "the write failed with room on the disk"
  rm -f "$drive"
  umount "$disk"
  rm -rf "$work/full-before"
  stage_done "full disk"
}

scenario_code_pages() {
  stage "GBK and Big5 through the system's code pages"
  local text expected
  for text in 搜索史武将 曹操 "ASCII 123" 诸葛亮 ィべント; do
    expected=$("$kao_top/build/apps/kaotool" gb2big5 "$text" 2>/dev/null || true)
    expect_ok gb2big5 "$text"
    [ -z "$expected" ] || [ "$(cat "$work/out")" = "$expected" ] \
      || check_fail "gb2big5 $text gives $(cat "$work/out"), Linux gives $expected"
    local big5
    big5=$(cat "$work/out")
    expect_ok big52gb "$big5"
    expected=$("$kao_top/build/apps/kaotool" big52gb "$big5" 2>/dev/null || true)
    [ -z "$expected" ] || [ "$(cat "$work/out")" = "$expected" ] \
      || check_fail "big52gb $big5 gives $(cat "$work/out"), Linux gives $expected"
  done
  expect_ok gb2big5 搜索史武将
  [ "$(cat "$work/out")" = "搜索史武將" ] || check_fail "gb2big5 搜索史武将 gives $(cat "$work/out")"
  stage_done "code pages"
}

scenario_registry() {
  stage "the game folder from the registry"
  local h="$work/registry" reg="$WINEPREFIX/user.reg"
  mkdir -p "$h"
  printf '[Velmora13]\r\n\r\n\r\nAUTOREADPATH=1\r\n' >"$h/Set.ini"
  # The hive is the server's while it runs: written while it is down, as an installer's value
  # (user.reg doubles every backslash).
  local folder
  folder="$(wp "$home/game")\\"
  kao_wine_stop
  /usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
  printf '\n[Software\\\\Zemtra\\\\Velmora13pk\\\\Install] 1700000000\n"InstallInfo"="%s"\n' \
    "${folder//\\/\\\\}" >>"$reg"
  kao_wine_start "$WINEPREFIX"
  expect_ok paths --home "$(wp "$h")" --edition pk
  grep -qi "^game=Z:/.*/demo/game/\$" "$work/out" || check_fail "paths did not take the game folder from the registry"
  grep -qi "^main_m=Z:/.*/demo/game/grp/KAO_M.V13\$" "$work/out" || check_fail "paths did not form the library paths from it"
  grep -q '^edit_data=.*Documents.*EDATA000.13S' "$work/out" || check_fail "paths did not put the edit data under the documents folder"
  expect_ok paths --home "$(wp "$h")" --edition base
  grep -q '^game=$' "$work/out" || check_fail "the base edition read the expansion's key"
  stage_done "registry"
}

# Chinese text needs a CJK font in the prefix: Debian's WenQuanYi Micro Hei, linked into the
# prefix's fonts folder (where Qt's offscreen drawing looks too), and standing in for Tahoma, the
# font Wine draws its captions in and offers as the system's default, so that Wine's captions
# and the programs' controls show Chinese as a Chinese Windows does. Wine's own Marlett draws the
# caption buttons: fonts-wine has it, and this Wine does not load its data folder's fonts by itself.
windows_font() {
  local font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
  [ -f "$font" ] || check_fail "no CJK font at $font (scripts/install-deps.sh installs fonts-wqy-microhei)"
  [ -f /usr/share/wine/fonts/marlett.ttf ] || check_fail "no Wine fonts in /usr/share/wine/fonts (fonts-wine)"
  ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/wqy-microhei.ttc"
  ln -sf /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
  "$kao_wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Tahoma /t REG_SZ /d 'WenQuanYi Micro Hei' /f \
    </dev/null >/dev/null 2>&1 || check_fail "the CJK font could not stand in for Tahoma"
}

# A screenshot that shows something: more than a handful of colours.
check_shot() {  # PNG WHAT
  [ -s "$1" ] || check_fail "$2: no screenshot"
  local colours
  colours=$(identify -format '%k' "$1" 2>/dev/null || echo 0)
  [ "$colours" -gt 16 ] || check_fail "$2: the screenshot is empty ($colours colours)"
  if [ -n "${KAO_WINDOWS_SHOTS:-}" ]; then mkdir -p "$KAO_WINDOWS_SHOTS"; cp "$1" "$KAO_WINDOWS_SHOTS/"; fi
}

scenario_first_windows_offscreen() {
  stage "the window programs' first windows, drawn offscreen (--screenshot)"
  windows_font
  local p shot
  for p in kaoeditpk kaoedit Set; do
    shot="$work/windows-$p.png"
    QT_QPA_PLATFORM=offscreen timeout 300 "$kao_wine" "$app/$p.exe" --home "$(wp "$home")" --screenshot "$(wp "$shot")" \
      >"$work/out" 2>"$work/err" </dev/null || check_fail "$p.exe --screenshot exited $?"
    check_shot "$shot" "$p.exe offscreen"
  done
  QT_QPA_PLATFORM=offscreen timeout 300 "$kao_wine" "$app/kaoeditpk.exe" --home "$(wp "$home")" --screenshot "$(wp "$work/windows-editor.png")" \
    --show editor >"$work/out" 2>"$work/err" </dev/null || check_fail "kaoeditpk.exe --show editor exited $?"
  check_shot "$work/windows-editor.png" "the editor offscreen"
  stage_done "first windows offscreen"
}

# As a user edits a portrait, on the Wine desktop of display $1: CG 5 picked on the page and
# opened, a picture imported through the system's file dialog and cut in the cutting window, the
# portrait saved and the save confirmed. The places clicked are those where the windows open on
# a 1560x960 desktop; what is checked is the library itself.
desktop_edit_flow() {  # DISPLAY
  local d=$1 tries=0
  grid_of "$home/game/grp/KAO_M.V13" 5 "$work/flow-before.grid"
  convert -size 600x600 'xc:rgb(200,60,60)' -fill 'rgb(240,200,160)' -draw 'ellipse 300,260 100,120 0,360' \
    "BMP3:$work/flow.bmp"
  at() { DISPLAY="$d" xdotool mousemove "$1" "$2" click 1; sleep "$3"; }
  at 951 160 2                  # CG 5 on the page
  at 1071 831 10                # 编辑头像
  at 592 601 8                  # 浏览现有图片: the file dialog, its name box focused
  DISPLAY="$d" xdotool type --delay 20 "$(wp "$work/flow.bmp")"
  DISPLAY="$d" xdotool key Return
  sleep 10                      # the cutting window, its frames proposed
  at 1110 720 4                 # 截取图片
  at 1110 791 6                 # 确定: the editor's three slots filled
  DISPLAY="$d" import -window root "$work/windows-desktop-editor.png"
  check_shot "$work/windows-desktop-editor.png" "the editor with an imported picture"
  at 904 601 6                  # 保存到选择CG库, then 是 to its question
  DISPLAY="$d" xdotool key Return
  until grid_of "$home/game/grp/KAO_M.V13" 5 "$work/flow-after.grid" && ! cmp -s "$work/flow-before.grid" "$work/flow-after.grid"; do
    tries=$((tries + 1))
    [ "$tries" -gt 30 ] && { DISPLAY="$d" import -window root "$work/flow-failed.png"; check_fail "the editor on the Wine desktop did not save CG 5 (screen: $work/flow-failed.png)"; }
    sleep 2
  done
  sleep 2
  DISPLAY="$d" import -window root "$work/windows-desktop-saved.png"
  check_shot "$work/windows-desktop-saved.png" "the editor after its save"
  DISPLAY="$d" xdotool key Return   # 写入完成
}

# The editor on a Wine desktop in a virtual X screen of its own, as a user sees it.
scenario_first_windows_desktop() {
  stage "the window programs on a Wine desktop under Xvfb"
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    kao_log "SKIPPED the Wine desktop: Xvfb or xdotool is missing"
    return 0
  fi
  windows_font
  local fifo="$work/display" xvfb display p shot tries
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$fifo" </dev/null >/dev/null 2>&1 &
  xvfb=$!
  read -r display <"$fifo"
  for p in kaoeditpk Set; do
    DISPLAY=":$display" "$kao_wine" explorer /desktop=kao,1560x960 "$app/$p.exe" --home "$(wp "$home")" \
      </dev/null >"$work/desktop-$p.log" 2>&1 &
    tries=0
    until DISPLAY=":$display" xdotool search --name '^kao - Wine desktop$' >/dev/null 2>&1; do
      tries=$((tries + 1))
      [ "$tries" -gt 600 ] && { kill "$xvfb"; check_fail "$p.exe: no Wine desktop window"; }
      sleep 0.1
    done
    # The program's first window is drawn a moment after the desktop's.
    sleep 8
    shot="$work/windows-desktop-$p.png"
    DISPLAY=":$display" import -window root "$shot"
    check_shot "$shot" "$p.exe on the Wine desktop"
    [ "$p" = kaoeditpk ] && desktop_edit_flow ":$display"
    "$kao_wine" wineboot -e </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
  done
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  stage_done "Wine desktop"
}

run_scenarios() {
  scenario_round_trip
  scenario_code_pages
  scenario_registry
  scenario_two_writers
  scenario_killed_writer
  scenario_full_disk
  scenario_first_windows_offscreen
  scenario_first_windows_desktop
}
