#!/usr/bin/env bash
# The real window under a virtual X server: Alt+D opens Datei, the drop-down on the screen
# is the one the headless machine draws; PrintScreen (and Shift+F12) in a directory the file
# selector walked to saves the picture in the start directory and says so in the title; two Alt
# taps end the program with status 0, and nothing was said on standard error. Between them,
# an Alt+B in an input box, and the title of a loaded data set.
set -euo pipefail
source "$(dirname "$0")/window_support.sh"

# One screen of 800 x 600: the window opens at scale 1, 640 x 480.
[ "${1:-}" = --inside ] || run_inside_xvfb 800x600x24 "$0" "$@"

window=$2
cli=$3
start="$WORK/start"
mkdir -p "$start/sub"
cd "$start"

pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
title() { xdotool getwindowname "$id"; }
title_is() { [ "$(title)" = "$1" ]; }

# No sound card here: the start must be quiet all the same.
start_window "$window" -u SDL_AUDIODRIVER
sleep 0.5

# A loaded machine may take its time to draw: look until the box's grey is there.
menu_shown() {
  import -window "$id" "$WORK/window.png" &&
    [ "$(pixel "$WORK/window.png" 160 128)" = "srgb(170,170,170)" ]
}
# An Alt that comes within moments of the window taking the focus is dropped by the
# program's focus rule; on a loaded machine the first press may come that early: press again.
for attempt in 1 2 3; do
  xdotool key alt+d
  wait_for 5 menu_shown && break
done
menu_shown || fail "no open Datei menu on the window"
sleep 0.3
import -window "$id" "$WORK/window.png"
[ "$(identify -format '%wx%h' "$WORK/window.png")" = 640x480 ] || fail "the window is not 640 x 480"
# The same screen drawn by the headless machine.
printf 'alt+d\nexpect Ende\npng headless.png\n' >"$WORK/datei.keys"
"$cli" replay "$WORK/datei.keys" --dir "$WORK"
# The drop-down with its frame and shadow: columns 1 to 26, rows 3 to 14 of the text
# screen (8 x 16 cells, the text screen 40 pixels below the frame's top).
region="208x192+0+72"
convert "$WORK/window.png" -crop "$region" +repage "$WORK/window-menu.png"
convert "$WORK/headless.png" -crop "$region" +repage "$WORK/headless-menu.png"
differing=$(compare -metric AE "$WORK/window-menu.png" "$WORK/headless-menu.png" null: 2>&1 || true)
[ "$differing" = 0 ] || fail "$differing pixels of the open Datei menu differ from the headless picture"
# A few pixels said plainly: the box's light grey beside "Optikdaten laden" (row 6), its
# black frame line in column 1, the highlighted first entry "Neu" (row 4) in black, and
# the desktop's two-coloured pattern beside the box.
[ "$(pixel "$WORK/window.png" 160 128)" = "srgb(170,170,170)" ] || fail "no light grey box at 160,128"
[ "$(pixel "$WORK/window.png" 4 128)" = "srgb(0,0,0)" ] || fail "no frame line at 4,128"
[ "$(pixel "$WORK/window.png" 100 96)" = "srgb(0,0,0)" ] || fail "the first entry is not highlighted"
[ "$(convert "$WORK/window.png" -crop 8x16+400+296 -format %k info:)" = 2 ] ||
  fail "no desktop pattern at 400,296"

# Optikdaten laden: the selector starts in the start directory; down to sub, into it.
xdotool key l
sleep 1.5
xdotool key Down Return
sleep 1.5
xdotool key Print
wait_for 10 test -f "$start/bild001.png" || fail "PrintScreen saved no bild001.png in the start directory"
[ ! -e "$start/sub/bild001.png" ] || fail "PrintScreen saved into the selector's directory"
wait_for 2 title_is "polariskop: bild001.png gespeichert" || fail "the title says '$(title)'"
wait_for 4 title_is polariskop || fail "the title keeps saying '$(title)'"
# Shift+F12, for desktops that keep PrintScreen: the next picture, the selector untouched.
xdotool key shift+F12
wait_for 10 test -f "$start/bild002.png" || fail "Shift+F12 saved no bild002.png"
wait_for 2 title_is "polariskop: bild002.png gespeichert" || fail "the title says '$(title)'"

# Out of the selector. Datei > Verzeichnis erzeugen: Esc in its selector, then Alt+B in the
# name's input box and Enter; after the box "Verzeichnis kann nicht erzeugt werden!" the
# menu bar must be inactive again, so that Escape there ends nothing.
xdotool key Escape
sleep 1.5
xdotool key alt+d v
sleep 6.5  # its two timed boxes first
xdotool key Escape
sleep 1.5
xdotool key alt+b Return
sleep 3.5
xdotool key Escape
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "Escape after an Alt+B in an input box ended the program"

# A data set loaded from "prüfung.opt" (the fixed data saved by the headless machine): the
# title names it, in UTF-8 in _NET_WM_NAME and in Latin-1 in WM_NAME.
printf 'alt+d\ntype f\nexpect o.k.\nwait 1\nalt+d\ntype s\nexpect Name des Files\ntype linse\nkey enter\nwait 1\n' \
  >"$WORK/save.keys"
mkdir "$WORK/saved"
"$cli" replay "$WORK/save.keys" --dir "$WORK/saved"
for dir in "$start" "$start/sub"; do cp "$WORK/saved/linse.opt" "$dir/prüfung.opt"; done
xdotool key alt+d l
sleep 1.5
xdotool key End Return  # the last entry, the file, wherever the selector was left
bytes() { xprop -id "$id" -notype -f "$1" 8x ' $0+' "$1" | sed -E 's/^[^ ]+ //; s/0x//g; s/, //g'; }
hex() { printf "$1" | od -An -tx1 | tr -d ' \n'; }
wait_for 5 title_is "polariskop — prüfung.opt" || fail "the title says '$(title)'"
[ "$(bytes _NET_WM_NAME)" = "$(hex 'polariskop \xe2\x80\x94 pr\xc3\xbcfung.opt')" ] ||
  fail "_NET_WM_NAME is $(bytes _NET_WM_NAME)"
[ "$(bytes WM_NAME)" = "$(hex 'polariskop - pr\xfcfung.opt')" ] || fail "WM_NAME is $(bytes WM_NAME)"
# Then two Alt taps in the main menu.
xdotool key Alt_L
sleep 0.3
xdotool key Alt_L
wait_for 10 bash -c "! kill -0 $pid 2>/dev/null" || { kill "$pid"; fail "the program did not end"; }
status=0
wait "$pid" || status=$?
[ "$status" = 0 ] || { cat "$WORK/stderr" | head -60; fail "the program ended with status $status"; }
[ ! -s "$WORK/stderr" ] || { cat "$WORK/stderr"; fail "the program wrote to standard error"; }
echo "window: Datei drawn, picture saved and confirmed, ended with status 0"
