#!/usr/bin/env bash
# The real window under a virtual X server, left alone on its main screen for 10 seconds:
# it must sleep until something happens. Counted from the program's own figures in /proc
# (processor time of all its threads, and the context switches of each), so that a busy
# machine does not change the result: at most 0.5 % of one processor and 20 wake-ups a
# second.
set -euo pipefail
source "$(dirname "$0")/window_support.sh"

[ "${1:-}" = --inside ] || run_inside_xvfb 1400x1050x24 "$0" "$@"

window=$2
cd "$WORK"
seconds=10
max_cpu_percent=0.5
max_wakeups_per_second=20

# With SDL's silent stand-in for a sound device, as a desktop would have one.
start_window "$window" SDL_AUDIODRIVER=dummy
trap 'kill $pid 2>/dev/null || true' EXIT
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
