# What the window tests share, sourced by each: the script runs itself again inside a
# virtual X server, starts the window program there and waits for its window.
window_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }

wait_for() {  # wait_for SECONDS COMMAND...
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do [ $SECONDS -lt $deadline ] || return 1; sleep 0.1; done
}

# run_inside_xvfb SCREEN SCRIPT ARGUMENTS...: runs "SCRIPT --inside ARGUMENTS..." on a virtual
# X server with one screen of SCREEN (such as 800x600x24), with WORK a scratch directory,
# and ends with its status; 77 where the tools or the server are missing.
run_inside_xvfb() {
  local screen="-screen 0 $1 -nolisten tcp" script=$2 tool
  shift 2
  for tool in xvfb-run Xvfb xdotool xprop import convert compare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  xvfb-run -a -s "$screen" true 2>"$work/xvfb.err" ||
    skip "xvfb cannot run here: $(head -1 "$work/xvfb.err")"
  WORK=$work xvfb-run -a -s "$screen" "$script" --inside "$@"
  exit $?
}

# start_window PROGRAM [VARIABLE=VALUE...]: starts the window program in the background
# with those variables set (standard error into $WORK/stderr), and waits for its window:
# pid and id name them. In the sanitizer build the leak check leaves out what system
# libraries keep.
start_window() {
  local program=$1 suppressions="$window_tests/system_libraries.supp"
  shift
  LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
    env "$@" "$program" 2>"$WORK/stderr" &
  pid=$!
  wait_for 10 xdotool search --name '^polariskop$' >/dev/null || fail "no window appeared"
  id=$(xdotool search --name '^polariskop$' | head -1)
}
