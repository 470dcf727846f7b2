#!/usr/bin/env bash
# The libraries the browser build links that emscripten does not bring along: zlib and
# libpng, from Debian's source packages (through a private apt configuration, so the
# machine's own sources need no deb-src line), built with emcc into PREFIX/include and
# PREFIX/lib. Usage: web_deps.sh WORK_DIR   (the result goes to WORK_DIR/prefix)
set -euo pipefail
work=$(mkdir -p "$1" && cd "$1" && pwd)
prefix=$work/prefix
if [ -f "$prefix/lib/libpng.a" ] && [ -f "$prefix/lib/libz.a" ]; then exit 0; fi

apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
. /etc/os-release
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
  "http://deb.debian.org/debian ${VERSION_CODENAME:-bookworm} main" >"$apt_dir/sources.list"
apt_options=(-q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root)
apt-get "${apt_options[@]}" update >/dev/null
(cd "$work/src" && apt-get "${apt_options[@]}" source --download-only zlib libpng1.6 >/dev/null)

build=$work/build
rm -rf "$build" && mkdir -p "$build" "$prefix/include" "$prefix/lib"
tar -xf "$work"/src/zlib_*.orig.tar.* -C "$build"
tar -xf "$work"/src/libpng1.6_*.orig.tar.* -C "$build"
zlib=$(echo "$build"/zlib-*)
png=$(echo "$build"/libpng-*)
flags=(-O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H)

(cd "$zlib" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
  inffast inflate inftrees trees uncompr zutil; do emcc "${flags[@]}" -c $c.c -o $c.o || exit 1; done &&
  emar rcs "$prefix/lib/libz.a" ./*.o && cp zlib.h zconf.h "$prefix/include/")

cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
(cd "$png" && for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil \
  pngset pngtrans pngwio pngwrite pngwtran pngwutil; do
  emcc "${flags[@]}" -DPNG_ARM_NEON_OPT=0 -I"$prefix/include" -c $c.c -o $c.o || exit 1
done && emar rcs "$prefix/lib/libpng.a" ./*.o && cp png.h pngconf.h pnglibconf.h "$prefix/include/")
echo "zlib and libpng for the browser build are in $prefix"
