#!/usr/bin/env bash
# The real window under a virtual X server, left alone on its main screen for 10 seconds:
# it must sleep until something happens. Counted from the program's own figures in /proc
# (processor time of all its threads, and the context switches of each), so that a busy
# machine does not change the result: at most 0.5 % of one processor and 20 wake-ups a
# second.
set -euo pipefail
skip() { echo "SKIPPED: $*"; exit 77; }

if [ "${1:-}" != --inside ]; then
  window=$1
  for tool in xvfb-run Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  xvfb-run -a -s "-screen 0 1400x1050x24 -nolisten tcp" true 2>"$work/xvfb.err" ||
    skip "xvfb cannot run here: $(head -1 "$work/xvfb.err")"
  WORK=$work xvfb-run -a -s "-screen 0 1400x1050x24 -nolisten tcp" "$0" --inside "$window"
  exit $?
fi

window=$2
fail() { echo "FAILED: $*"; exit 1; }
suppressions="$(cd "$(dirname "$0")" && pwd)/system_libraries.supp"
cd "$WORK"
seconds=10
max_cpu_percent=0.5
max_wakeups_per_second=20

# With SDL's silent stand-in for a sound device, as a desktop would have one.
LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
  SDL_AUDIODRIVER=dummy "$window" 2>"$WORK/stderr" &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  xdotool search --name '^polariskop$' >/dev/null 2>&1 && break
  sleep 0.1
done
xdotool search --name '^polariskop$' >/dev/null || fail "no window appeared"
sleep 1  # drawn and settled

# Processor ticks of the whole process (user + system), and the switches of every thread.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
switches() {
  cat /proc/"$pid"/task/*/status | awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n }'
}
ticks_before=$(ticks)
switches_before=$(switches)
sleep "$seconds"
ticks_after=$(ticks)
switches_after=$(switches)
kill -0 "$pid" 2>/dev/null || fail "the program ended while idle"

hertz=$(getconf CLK_TCK)
cpu=$(awk -v t=$((ticks_after - ticks_before)) -v h="$hertz" -v s="$seconds" \
  'BEGIN { printf "%.2f", 100 * t / h / s }')
wakeups=$(awk -v n=$((switches_after - switches_before)) -v s="$seconds" \
  'BEGIN { printf "%.1f", n / s }')
echo "idle main screen: $cpu % of a processor, $wakeups wake-ups a second"
awk -v c="$cpu" -v m="$max_cpu_percent" 'BEGIN { exit !(c <= m) }' ||
  fail "idle processor time $cpu % is above $max_cpu_percent %"
awk -v w="$wakeups" -v m="$max_wakeups_per_second" 'BEGIN { exit !(w <= m) }' ||
  fail "$wakeups wake-ups a second is above $max_wakeups_per_second"
