#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang in FUZZ_BUILD_DIR (default build-fuzz)
# and runs each for FUZZ_SECONDS (default 300) on a working copy of its seed corpus,
# FUZZ_JOBS at a time (default 4). Reports each harness's executions and their rate (a harness
# should do at least 1000 a second, seed corpus included), coverage and findings;
# the findings stay in findings/HARNESS/ of the build directory until the next run. Exits 1
# when anything was found or nothing could run.
# Without clang (or its fuzzer runtime) it says so and exits 0 if FUZZ_OPTIONAL is 1.
#
# Usage: tools/run_fuzzers.sh [HARNESS ...]   (all harnesses when none is named)
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$src/build-fuzz}
seconds=${FUZZ_SECONDS:-300}
jobs=${FUZZ_JOBS:-4}
optional=${FUZZ_OPTIONAL:-0}

unavailable() {
  echo "fuzz: $1; the fuzz harnesses were not run"
  [ "$optional" = 1 ] && exit 0
  exit 1
}

command -v clang++ >/dev/null 2>&1 || unavailable "clang++ is not installed"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cpp"
clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1 ||
  unavailable "clang++ cannot link a libFuzzer harness (install libclang-rt-dev)"

mkdir -p "$build"
(cd "$src" && cmake --preset fuzz -B "$build") >"$build/build.log" 2>&1 ||
  { cat "$build/build.log"; exit 1; }
cmake --build "$build" --target fuzzers -j"${FUZZ_BUILD_JOBS:-8}" >>"$build/build.log" 2>&1 ||
  { tail -40 "$build/build.log"; exit 1; }

if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for source in "$src"/fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
fi

# Inputs larger than libFuzzer's default of 4096 bytes where a harness needs them.
options_of() {
  case "$1" in
    fuzz_stored_run | fuzz_hostile_links) echo "-max_len=65536" ;;
    fuzz_printout) echo "-max_len=16384" ;;
    fuzz_key_script) echo "-max_len=8192 -dict=$src/fuzz/key_script.dict" ;;
    *) echo "" ;;
  esac
}

# The sanitizers keep four frames of each allocation's and release's stack instead of 30:
# enough to place a finding, while the unwinding took a fifth of the time of the harnesses
# that allocate much (fuzz_data_field: 1018 -> 1313 executions a second over 60 s). Options
# the caller gives in ASAN_OPTIONS come later and win.
export ASAN_OPTIONS="malloc_context_size=4${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

run_one() {
  local name=$1
  local corpus=$build/corpus/$name findings=$build/findings/$name log=$build/logs/$name.log
  # Findings of an earlier run are gone: what this run finds is what counts.
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings" "$build/logs"
  cp -n "$src/fuzz/corpus/$name/"* "$corpus/" 2>/dev/null
  # shellcheck disable=SC2046
  "$build/fuzz/$name" "$corpus" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -artifact_prefix="$findings/" -print_final_stats=1 $(options_of "$name") >"$log" 2>&1
}

running=0
for name in "${harnesses[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-22s %12s %8s %8s %8s %9s  %s\n' harness executions execs/s cov ft corpus findings
for name in "${harnesses[@]}"; do
  log=$build/logs/$name.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  coverage=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1)
  cov=$(awk '{print $2}' <<<"$coverage")
  ft=$(awk '{print $4}' <<<"$coverage")
  corp=$(awk '{print $6}' <<<"$coverage")
  found=$(find "$build/findings/$name" -type f | wc -l)
  printf '%-22s %12s %8s %8s %8s %9s  %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "${corp:-?}" "$found"
  if [ -z "$runs" ] || [ "$found" -gt 0 ]; then
    status=1
    echo "  see $log and $build/findings/$name/"
  fi
done
exit $status
