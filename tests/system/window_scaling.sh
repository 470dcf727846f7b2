#!/usr/bin/env bash
# The real window under a virtual X server large enough for twice the screen: it opens at
# 1280 x 960, and at an uneven size such as 1500 x 1000 it shows the screen enlarged by the
# largest whole factor that fits, centred on black, every pixel a square of equal size.
set -euo pipefail
source "$(dirname "$0")/window_support.sh"

[ "${1:-}" = --inside ] || run_inside_xvfb 1920x1200x24 "$0" "$@"

window=$2
cli=$3
cd "$WORK"

printf 'expect keiner\npng headless.png\n' >main.keys
"$cli" replay main.keys --dir "$WORK"
start_window "$window" -u SDL_AUDIODRIVER
trap 'kill $pid 2>/dev/null || true' EXIT

# The window shows the main screen enlarged k times, at (left, top), black around it.
shows_scaled() {  # shows_scaled WIDTH HEIGHT K LEFT TOP
  import -window "$id" shown.png || return 1
  [ "$(identify -format '%wx%h' shown.png)" = "$1x$2" ] || return 1
  convert headless.png -filter point -resize "$((100 * $3))%" expected.png
  convert shown.png -crop "$((640 * $3))x$((480 * $3))+$4+$5" +repage inner.png
  [ "$(compare -metric AE inner.png expected.png null: 2>&1 || true)" = 0 ] || return 1
  # Outside the enlarged screen: black only.
  convert shown.png -fill black -draw "rectangle $4,$5 $(($4 + 640 * $3 - 1)),$(($5 + 480 * $3 - 1))" \
    black.png
  [ "$(convert black.png -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)" = 0 ]
}
wait_for 10 shows_scaled 1280 960 2 0 0 || fail "the window did not open at twice the screen"
xdotool windowmove "$id" 0 0 windowsize "$id" 1500 1000
wait_for 10 shows_scaled 1500 1000 2 110 20 ||
  fail "at 1500 x 1000 the screen is not twice enlarged and centred"
xdotool windowsize "$id" 1000 700
wait_for 10 shows_scaled 1000 700 1 180 110 ||
  fail "at 1000 x 700 the screen is not shown once, centred"
echo "window: 2x at the start, whole factors centred at 1500 x 1000 and 1000 x 700"
