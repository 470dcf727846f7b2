#!/usr/bin/env bash
# The Debian package: built with CPack, installed with apt-get, run from /usr/bin, removed.
set -euo pipefail
build=$1
version=$2
skip() { echo "SKIPPED: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package needs root"
command -v apt-get >/dev/null || skip "there is no apt-get"
if dpkg-query -W -f='${Status}' polariskop 2>/dev/null | grep -q "install ok installed"; then
  skip "polariskop is installed on this machine already; it is left as it is"
fi

work=$(mktemp -d)
installed=no
cleanup() {
  [ "$installed" = yes ] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq polariskop >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/polariskop_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libsdl2-2.0-0 libpng16-16 libc6 libstdc++6; do
  grep -q "$library" <<<"$depends" || { echo "the package does not depend on $library"; exit 1; }
done

if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >"$work/apt.log" 2>&1; then
  if grep -q -i "lock" "$work/apt.log"; then skip "apt cannot run now: $(grep -i -m1 lock "$work/apt.log")"; fi
  cat "$work/apt.log"; exit 1
fi
installed=yes
[ "$(/usr/bin/polariskop-cli --version)" = "polariskop-cli $version" ]
[ -f /usr/share/man/man1/polariskop.1.gz ] || [ -f /usr/share/man/man1/polariskop.1 ]
[ -f /usr/share/applications/polariskop.desktop ]

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq polariskop >/dev/null
installed=no
[ ! -e /usr/bin/polariskop-cli ] || { echo "/usr/bin/polariskop-cli is left after the removal"; exit 1; }
echo "package $(basename "$deb") installed, ran and was removed"
