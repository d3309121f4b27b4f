# Wendo's two everyday commands are `make run` and `make test`; each sets up a fresh Debian 12
# machine first (installing only the missing packages), then configures, builds and runs.

# Debian packages the game needs to build and run (`make run`).
RUN_PACKAGES := cmake ninja-build g++ pkg-config \
                nlohmann-json3-dev libcairo2-dev libfreetype-dev libfontconfig-dev libpng-dev \
                fonts-comic-neue fonts-dejavu-core libsdl2-dev
# And what the tests, benchmarks and the package need besides (`make test`, `make package`).
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool imagemagick \
                 desktop-file-utils appstream dpkg-dev file
PACKAGES := $(RUN_PACKAGES) $(TEST_PACKAGES)
# Only `make fuzz` needs these.
FUZZ_PACKAGES := clang libclang-rt-14-dev

FUZZ_SECONDS ?= 600
# The window soak runs on this X display; empty: on a private one (xvfb-run).
SOAK_DISPLAY ?=
# Tests run in parallel, one at a time per core this process may use (nproc honours the CPU affinity);
# tests that must not run beside others say so in their CTest properties (RUN_SERIAL, RESOURCE_LOCK).
TEST_JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps run-deps fuzz-deps build run package test test-release test-asan test-tsan bench fuzz soak format clean

all: build

# Installs what is missing; does nothing (and needs no network) when everything is there.
define install_missing
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then \
	    echo "This is not a Debian-like system. Install these packages (or their equivalents), then run make again:$$missing"; \
	    exit 1; \
	  fi; \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps:
	@if ! command -v dpkg-query >/dev/null 2>&1; then \
	  echo "This is not a Debian-like system. Install these packages (or their equivalents), then run make again: $(PACKAGES)"; \
	  exit 1; \
	fi
	$(call install_missing,$(PACKAGES))

run-deps:
	@if ! command -v dpkg-query >/dev/null 2>&1; then \
	  echo "This is not a Debian-like system. Install these packages (or their equivalents), then run make again: $(RUN_PACKAGES)"; \
	  exit 1; \
	fi
	$(call install_missing,$(RUN_PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

build: deps
	cmake --preset release
	cmake --build --preset release

# Builds only the game (and the tools that make its art) and starts it in a window; without a
# display, wendo says so and names wendo-headless.
run: run-deps
	cmake --preset release
	cmake --build --preset release --target wendo
	./build/release/wendo

# A Debian package of the game in build/release (install it with apt install ./build/release/wendo_*.deb).
package: deps
	cmake --preset release
	cmake --build --preset release
	cd build/release && cpack -G DEB

test: test-release test-asan

test-release: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release -j $(TEST_JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -j $(TEST_JOBS)

# The render and end-to-end tests under ThreadSanitizer (not part of `make test`).
test-tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan
	ctest --preset tsan -j $(TEST_JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release
	@set -e; for b in build/release/bench/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_min_time=0.2; \
	done

# Long play, headless: 20,000 frames (at least 16 levels) under AddressSanitizer + LeakSanitizer at
# 640x360 on one raster thread (so the run is the same to the byte), where the heap in use at the menus
# must grow by less than 32 KiB from the first levels to the last (a clean run grows 13 KiB, one that
# keeps 4 KiB a level 74 KiB); 36,000 frames optimised at 640x360 with resident memory growth below 1 MiB; 12,000 at
# 1280x720; a level played to the end of the road at 960x540. Then the windowed game under
# AddressSanitizer on an X server for three minutes: sessions closed on the title and mid-level, the
# window resized as they go (on SOAK_DISPLAY, or a private one).
soak: deps
	cmake --preset asan
	cmake --build --preset asan --target wendo-headless wendo
	sh tools/soak/soak.sh --threads 1 --heap-limit 32 build/asan/wendo-headless 20000 16
	cmake --preset release
	cmake --build --preset release --target wendo-headless
	sh tools/soak/soak.sh --rss-limit 1024 build/release/wendo-headless 36000 8
	sh tools/soak/soak.sh --size 1280x720 build/release/wendo-headless 12000 8
	sh tools/soak/soak.sh --size 960x540 --script tools/soak/road_script.txt --min-ends 1 \
	  build/release/wendo-headless 18000 1
	DISPLAY=$(SOAK_DISPLAY) sh tools/soak/window_soak.sh build/asan/wendo 180

# Fuzz targets: the .orvo reader, everything after it (instances, state machines and drawing), the
# asset compiler (a whole JSON source, and SVG path data), the method channel codec, the WAV reader
# and the renderer's path and paint byte decoders. `make fuzz` builds and runs each target on its own
# (FUZZ_TARGETS picks some, all by default) for FUZZ_SECONDS, FUZZ_JOBS at a time, and ends with a
# table of executions, coverage and findings. A failing input lands in build/fuzz/fuzz/findings/;
# commit it to the target's regressions/ with the fix (`make test` replays regressions/ and
# corpus/). With FUZZ_MERGE=1 what a clean run covered anew is merged into the committed corpus/.
FUZZ_TARGETS ?=
FUZZ_JOBS ?= 1
FUZZ_MERGE ?= 1

fuzz: fuzz-deps
	rm -f build/fuzz/fuzz/*.target  # the configure writes one for each target there is now
	cmake --preset fuzz
	sh cmake/fuzz/run_targets.sh build/fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_MERGE) $(FUZZ_TARGETS)

format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
