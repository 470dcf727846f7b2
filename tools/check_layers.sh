#!/usr/bin/env bash
# Every source file includes only its own layer and the layers below it; only the window
# back end includes SDL. Usage: check_layers.sh SOURCE_DIR
set -u
cd "$1" || exit 2
find base core platform ui operations app cli python fuzz examples -name '*.cpp' -o -name '*.h' |
  sort | xargs grep -HE '^#include [<"]' /dev/null |
  awk '
    function rank(path) {
      if (path ~ /^base\//) return 0
      if (path ~ /^(core|examples)\//) return 1
      if (path ~ /^platform\//) return 2
      if (path ~ /^ui\//) return 3
      if (path ~ /^operations\//) return 4
      if (path ~ /^app\//) return 5
      if (path ~ /^(cli|python|fuzz)\//) return 6
      return -1
    }
    {
      colon = index($0, ":")
      file = substr($0, 1, colon - 1)
      line = substr($0, colon + 1)
      if (line ~ /^#include </) {
        if (line ~ /^#include <SDL/ && file !~ /^platform\/sdl\//) {
          print file ": includes SDL outside platform/sdl"
          status = 1
        }
        next
      }
      split(line, quoted, "\"")
      included = quoted[2]
      theirs = rank(included)
      if (theirs < 0 || theirs > rank(file)) {
        print file ": includes " included ", which is not in its layer or below"
        status = 1
      }
    }
    END { exit status }'
