#!/usr/bin/env bash
# Every source file includes only its own layer and the layers below it; only the window
# back end includes SDL. Usage: check_layers.sh SOURCE_DIR
set -u
cd "$1" || exit 2
rank() {
  case "$1" in
    base/*) echo 0 ;; core/* | examples/*) echo 1 ;; platform/*) echo 2 ;; ui/*) echo 3 ;;
    operations/*) echo 4 ;; app/*) echo 5 ;; cli/* | python/* | fuzz/*) echo 6 ;; *) echo -1 ;;
  esac
}
status=0
while IFS= read -r file; do
  own=$(rank "$file")
  while IFS= read -r line; do
    included=$(sed -E 's/^#include "([^"]+)".*/\1/' <<<"$line")
    theirs=$(rank "$included")
    if [ "$theirs" -lt 0 ] || [ "$theirs" -gt "$own" ]; then
      echo "$file: includes $included, which is not in its layer or below"
      status=1
    fi
  done < <(grep -E '^#include "' "$file")
  if [[ "$file" != platform/sdl/* ]] && grep -qE '^#include <SDL' "$file"; then
    echo "$file: includes SDL outside platform/sdl"
    status=1
  fi
done < <(find base core platform ui operations app cli python fuzz examples -name '*.cpp' -o -name '*.h' | sort)
exit $status
