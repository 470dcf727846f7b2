#!/usr/bin/env bash
# Every source file includes only its own layer and the layers below it; only the window
# back end includes SDL. The tests of a layer (tests/LAYER/) are held to it too, with the
# shared test headers (tests/support/) ranked by the highest layer they reach.
# Usage: check_layers.sh SOURCE_DIR
set -u
cd "$1" || exit 2
find base core platform ui operations app cli python fuzz examples \
  tests/base tests/core tests/platform tests/ui tests/operations tests/app tests/cli tests/support \
  -name '*.cpp' -o -name '*.h' |
  sort | xargs grep -HE '^#include [<"]' /dev/null |
  awk '
    function rank(path) {
      sub(/^tests\//, "", path)
      if (path ~ /^base\//) return 0
      if (path ~ /^(core|examples)\//) return 1
      if (path ~ /^platform\//) return 2
      if (path ~ /^ui\//) return 3
      if (path ~ /^operations\//) return 4
      if (path ~ /^app\//) return 5
      if (path ~ /^(cli|python|fuzz)\//) return 6
      return -1
    }
    function isSupport(path) { return path ~ /^tests\/support\// }
    # The rank of an include as the tests see it: a shared test header has the highest rank
    # of what it includes.
    function reach(path) { return isSupport(path) ? supportRank[path] : rank(path) }
    BEGIN { split("base core platform ui operations app cli", layerName, " ") }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      line = substr($0, colon + 1)
      if (line ~ /^#include </) {
        if (line ~ /^#include <SDL/ && file !~ /^(platform\/sdl|tests\/platform)\//) {
          print file ": includes SDL outside platform/sdl"
          status = 1
        }
        next
      }
      split(line, quoted, "\"")
      included = quoted[2]
      if (file ~ /^tests\//) {
        edges++
        from[edges] = file
        to[edges] = included
        if (isSupport(file)) supportRank[file] += 0
        if (isSupport(included)) supportRank[included] += 0
        next
      }
      theirs = rank(included)
      if (theirs < 0 || theirs > rank(file)) {
        print file ": includes " included ", which is not in its layer or below"
        status = 1
      }
    }
    END {
      for (changed = 1; changed;) {
        changed = 0
        for (e = 1; e <= edges; e++) {
          if (isSupport(from[e]) && reach(to[e]) > supportRank[from[e]]) {
            supportRank[from[e]] = reach(to[e])
            changed = 1
          }
        }
      }
      for (e = 1; e <= edges; e++) {
        if (isSupport(from[e])) {
          if (!isSupport(to[e]) && rank(to[e]) < 0) {
            print from[e] ": includes " to[e] ", which is not in a layer"
            status = 1
          }
          continue
        }
        theirs = reach(to[e])
        if (!isSupport(to[e]) && theirs < 0) {
          print from[e] ": includes " to[e] ", which is not in a layer"
          status = 1
        } else if (theirs > rank(from[e])) {
          print from[e] ": includes " to[e] ", which reaches the " layerName[theirs + 1] \
                " layer, above its own"
          status = 1
        }
      }
      exit status
    }'
