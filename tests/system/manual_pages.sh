#!/usr/bin/env bash
# Both manual pages render with man without a warning, and the page of polariskop-cli
# names every command and option that polariskop-cli --help and each COMMAND --help list.
set -euo pipefail
man_dir=$1
cli=$2
command -v man >/dev/null || { echo "SKIPPED: man is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

render() {
  MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$man_dir/$1" >"$work/$1.txt" 2>"$work/$1.err"
  if [ -s "$work/$1.err" ]; then
    echo "man warns about $1:"; cat "$work/$1.err"; exit 1
  fi
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES; do
    grep -q "^$section" "$work/$1.txt" || { echo "$1 has no section $section"; exit 1; }
  done
}
render polariskop.1
render polariskop-cli.1

for key in Alt F10 Escape F2 F3 PrintScreen POLARISKOP_PRINTER drucker.prn bild001.png; do
  grep -q "$key" "$work/polariskop.1.txt" || { echo "polariskop(1) does not mention $key"; exit 1; }
done
helps=$("$cli" --help; for command in replay run image export printout glyphs detector crystals; do "$cli" $command --help; done)
for word in $(grep -o -- '--[a-z0-9-]*' <<<"$helps" | sort -u) replay run image export printout glyphs detector crystals; do
  grep -q -- "$word" "$work/polariskop-cli.1.txt" ||
    { echo "polariskop-cli(1) does not mention $word"; exit 1; }
done
for status in 0 1 2 3; do
  grep -q "^       $status\$" "$work/polariskop-cli.1.txt" ||
    { echo "polariskop-cli(1) does not explain exit status $status"; exit 1; }
done
echo "both manual pages render"
