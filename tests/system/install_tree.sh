#!/usr/bin/env bash
# make install into a staging directory: the programs, the manual pages, the desktop entry
# and the icons land where GNUInstallDirs puts them, and the installed programs run.
set -euo pipefail
build=$1
version=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null

root="$stage/usr/local"
for file in bin/polariskop bin/polariskop-cli \
            share/man/man1/polariskop.1 share/man/man1/polariskop-cli.1 \
            share/applications/polariskop.desktop \
            share/icons/hicolor/128x128/apps/polariskop.png \
            share/icons/hicolor/scalable/apps/polariskop.svg \
            share/doc/polariskop/README.md share/doc/polariskop/formats.md; do
  [ -f "$root/$file" ] || { echo "missing after install: $file"; exit 1; }
done
[ -x "$root/bin/polariskop" ] && [ -x "$root/bin/polariskop-cli" ]

# The Python package with its type stub, where the build has one.
if [ -d "$build/python/polariskop" ]; then
  package=$(find "$root/lib" -type d -name polariskop -path "*-packages/*" | head -n 1)
  for file in __init__.py _picture.py __init__.pyi py.typed; do
    [ -f "$package/$file" ] || { echo "missing after install: the Python package's $file"; exit 1; }
  done
  compgen -G "$package/_polariskop.*.so" >/dev/null ||
    { echo "missing after install: the Python package's compiled module"; exit 1; }
fi

[ "$("$root/bin/polariskop-cli" --version)" = "polariskop-cli $version" ]
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/bin/polariskop" --version)" = "polariskop $version" ]

file "$root/share/icons/hicolor/128x128/apps/polariskop.png" | grep -q "PNG image data, 128 x 128"
grep -q "<svg" "$root/share/icons/hicolor/scalable/apps/polariskop.svg"

desktop="$root/share/applications/polariskop.desktop"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop"
fi
for line in "Exec=polariskop" "Icon=polariskop" "Terminal=false" \
            "Categories=Science;Physics;Education;"; do
  grep -qx "$line" "$desktop" || { echo "the desktop entry lacks $line"; exit 1; }
done
for key in Name Comment; do
  grep -q "^$key=" "$desktop" && grep -q "^$key\[de\]=" "$desktop" ||
    { echo "the desktop entry lacks $key in English or German"; exit 1; }
done
echo "installed tree complete"
