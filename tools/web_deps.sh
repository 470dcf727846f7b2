#!/usr/bin/env bash
# The libraries the browser build links that emscripten does not bring along: zlib and
# libpng, from Debian's source packages (through a private apt configuration, so the
# machine's own sources need no deb-src line), built with emcc into PREFIX/include and
# PREFIX/lib, once for the single-threaded build and once with -pthread for the threaded
# one (shared memory takes only code built for it).
# Usage: web_deps.sh WORK_DIR   (the results go to WORK_DIR/prefix and WORK_DIR/prefix-threads)
set -euo pipefail
work=$(mkdir -p "$1" && cd "$1" && pwd)
built() { [ -f "$1/lib/libpng.a" ] && [ -f "$1/lib/libz.a" ]; }
if built "$work/prefix" && built "$work/prefix-threads"; then exit 0; fi

if ! ls "$work"/src/zlib_*.orig.tar.* "$work"/src/libpng1.6_*.orig.tar.* >/dev/null 2>&1; then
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
fi

# build_into PREFIX FLAGS...: both libraries built with emcc and the flags.
build_into() {
  local prefix=$1
  shift
  local build=$work/build
  rm -rf "$build" && mkdir -p "$build" "$prefix/include" "$prefix/lib"
  tar -xf "$work"/src/zlib_*.orig.tar.* -C "$build"
  tar -xf "$work"/src/libpng1.6_*.orig.tar.* -C "$build"
  local zlib png
  zlib=$(echo "$build"/zlib-*)
  png=$(echo "$build"/libpng-*)
  local flags=(-O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H "$@")

  (cd "$zlib" && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback \
    inffast inflate inftrees trees uncompr zutil; do emcc "${flags[@]}" -c $c.c -o $c.o || exit 1; done &&
    emar rcs "$prefix/lib/libz.a" ./*.o && cp zlib.h zconf.h "$prefix/include/")

  cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
  (cd "$png" && for c in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil \
    pngset pngtrans pngwio pngwrite pngwtran pngwutil; do
    emcc "${flags[@]}" -DPNG_ARM_NEON_OPT=0 -I"$prefix/include" -c $c.c -o $c.o || exit 1
  done && emar rcs "$prefix/lib/libpng.a" ./*.o && cp png.h pngconf.h pnglibconf.h "$prefix/include/")
  rm -rf "$build"
}

built "$work/prefix" || build_into "$work/prefix"
built "$work/prefix-threads" || build_into "$work/prefix-threads" -pthread
echo "zlib and libpng for the browser builds are in $work/prefix and $work/prefix-threads"
