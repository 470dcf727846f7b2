#!/usr/bin/env bash
# examples/core_run against polariskop-cli run on the same run: the same bytes in every file.
set -eu
core_run=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$core_run" "$dir/core" > "$dir/core.txt"
"$cli" run --fixed --radius 5 --rings 10 --outer 64 --mirror 9 --dim r --out "$dir/cli" > /dev/null
for name in xkoord_.dat ykoord_.dat inull__.dat delta__.dat paramet.dat raster.dat; do
  cmp "$dir/core/$name" "$dir/cli/$name"
done
[ "$(ls "$dir/core")" = "$(ls "$dir/cli")" ]
grep -q "^ring 10: " "$dir/core.txt"
