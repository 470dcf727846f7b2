# make run  - install what is missing, build, start the program
# make test - install what is missing, build, run the whole test suite (also under ASan/UBSan)
#             and, where clang is installed, a short run of every fuzz harness
# make install [PREFIX=/usr/local] [DESTDIR=] - build, install programs, manual pages, icons
#              and the Python module
# make deb  - build, then the Debian package in build/package/
# make web  - install what is missing, build the program for a browser into build-web/site/
# make web-test - the browser build's tests: layer tests under node, the page in headless Chromium
# make web-bench - the largest run in headless Chromium against the native command line
# make fuzz - every fuzz harness for FUZZ_SECONDS (default 300), then FUZZ_SCRIPTS random
#             key scripts (default 5000, a new seed each time) under ASan/UBSan

PACKAGES := cmake g++ make pkg-config libsdl2-dev libx11-dev libpng-dev zlib1g-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libcli11-dev unifont xvfb xauth xdotool x11-utils hyperfine \
            scdoc man-db dpkg-dev file desktop-file-utils imagemagick \
            pybind11-dev python3-dev python3-numpy python3-pytest python3-matplotlib \
            python3-pandas python3-venv python3-pip python3-setuptools python3-wheel
PREFIX ?= /usr/local
# The fuzz harnesses are built with clang and its libFuzzer runtime.
FUZZ_PACKAGES := clang libclang-rt-dev
FUZZ_SECONDS ?= 300
# The browser build: emscripten (with node), SDL2's headers for the key rules, Unifont for the
# glyphs; the tests drive chromium over its DevTools protocol.
WEB_PACKAGES := emscripten nodejs cmake make libsdl2-dev unifont ca-certificates \
                chromium python3-websocket python3-pil python3-numpy python3-pytest
WEB_DIR := build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PREFIX := $(CURDIR)/$(WEB_DIR)/deps/prefix
FUZZ_SMOKE_SECONDS ?= 5
FUZZ_SCRIPTS ?= 5000
JOBS := $(shell nproc 2>/dev/null || echo 2)
# Warnings become errors with WERROR=ON (as CI builds).
WERROR ?= OFF

.PHONY: run test build build-asan deps bench format clean install deb fuzz web web-test web-bench

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = "0" ]; then \
	    echo "Installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	  else \
	    echo "Missing packages. Run:"; echo "  sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi

build: deps
	cmake --preset release -DPOLARISKOP_WERROR=$(WERROR)
	cmake --build build -j$(JOBS)

build-asan: deps
	cmake --preset asan -DPOLARISKOP_WERROR=$(WERROR)
	cmake --build build-asan -j$(JOBS)

run: build
	./build/polariskop

test: build build-asan
	cd build && ctest --output-on-failure -j$(JOBS)
	cd build-asan && ctest --output-on-failure -j$(JOBS)
	FUZZ_SECONDS=$(FUZZ_SMOKE_SECONDS) FUZZ_OPTIONAL=1 tools/run_fuzzers.sh

fuzz: build-asan
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	FUZZ_SECONDS=$(FUZZ_SECONDS) tools/run_fuzzers.sh
	POLARISKOP_RANDOM_SCRIPTS=$(FUZZ_SCRIPTS) POLARISKOP_RANDOM_SEED=$$(date +%s) \
	  build-asan/tests/test_app --gtest_filter='RandomKeyScripts.*'

# web_tree BUILD_DIR DEPS_PREFIX OPTIONS: one of the two browser builds, configured and built.
define web_tree
	$(WEB_ENV) emcmake cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=Release \
	  -DPOLARISKOP_WERROR=$(WERROR) -DBUILD_TESTING=OFF -DPOLARISKOP_PYTHON=OFF \
	  "-DCMAKE_CROSSCOMPILING_EMULATOR=$$(command -v node);--no-experimental-fetch" \
	  -DPNG_LIBRARY=$(2)/lib/libpng.a -DPNG_PNG_INCLUDE_DIR=$(2)/include \
	  -DZLIB_LIBRARY=$(2)/lib/libz.a -DZLIB_INCLUDE_DIR=$(2)/include $(3)
	$(WEB_ENV) cmake --build $(1) -j$(JOBS)
endef

# Both builds into one site: single-threaded (build-web) and threaded (build-web/threads).
web:
	@$(MAKE) --no-print-directory deps PACKAGES="$(WEB_PACKAGES)"
	$(WEB_ENV) tools/web_deps.sh $(WEB_DIR)/deps
	$(call web_tree,$(WEB_DIR),$(WEB_PREFIX),)
	$(call web_tree,$(WEB_DIR)/threads,$(WEB_PREFIX)-threads,\
	  -DPOLARISKOP_WEB_THREADS=ON -DWEB_SITE=$(CURDIR)/$(WEB_DIR)/site)

# The page's tests compare it with the native command line, so both are built.
web-test: web build
	$(WEB_ENV) cmake --build $(WEB_DIR) -j$(JOBS) --target web_node_tests
	/usr/bin/python3 -m pytest -q -s -p no:cacheprovider tests/web

# The largest run in headless Chromium (the page's threaded and single-threaded builds)
# against the native polariskop-cli on the same number of threads.
WEB_BENCH_RUNS ?= 10
web-bench: web build
	/usr/bin/python3 bench/web_bench.py --cli build/polariskop-cli --site $(WEB_DIR)/site \
	  --runs $(WEB_BENCH_RUNS) -- $(LARGEST_RUN)

install: build
	DESTDIR="$(DESTDIR)" cmake --install build --prefix "$(PREFIX)"

deb: build
	cd build && cpack -G DEB

# The benchmark programs (bench_run_stages: the stages of the largest run in one process),
# a process's start and exit (polariskop-cli --version against a C hello-world), then the
# largest run as a whole process (files on disk) on 1, 2 and all hardware threads. The same
# run in a browser: make web-bench.
LARGEST_RUN := run --fixed --radius 10 --rings 400 --outer 1024 --mirror 9 --dim r

bench: build
	for b in build/bench_*; do $$b; done
	@echo "$$(nproc) hardware threads, load average $$(cut -d' ' -f1-3 /proc/loadavg)"
	cc -O2 -o build/hello_world bench/hello_world.c
	hyperfine -N --warmup 20 --runs 300 ./build/hello_world "./build/polariskop-cli --version"
	dir=$$(mktemp -d) && trap 'rm -rf "$$dir"' EXIT && \
	  hyperfine -N --warmup 5 --runs 40 -L threads 1,2,$$(nproc) \
	    "./build/polariskop-cli $(LARGEST_RUN) --out $$dir --threads {threads}"
	PYTHONPATH=build/python /usr/bin/python3 bench/python_trace.py --cli build/polariskop-cli

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-fuzz build-web
