# Wendo's two everyday commands are `make run` and `make test`; each sets up a fresh Debian 12
# machine first (installing only the missing packages), then configures, builds and runs.

# Debian packages the project needs to build, test and run.
PACKAGES := cmake ninja-build g++ pkg-config \
            libgtest-dev libgmock-dev libbenchmark-dev \
            nlohmann-json3-dev libcairo2-dev libfreetype-dev libfontconfig-dev libpng-dev \
            fonts-comic-neue fonts-dejavu-core \
            libsdl2-dev xvfb xauth
# Only `make fuzz` needs these.
FUZZ_PACKAGES := clang libclang-rt-14-dev

FUZZ_SECONDS ?= 600
# The window soak runs on this X display; empty: on a private one (xvfb-run).
SOAK_DISPLAY ?=
# Tests run in parallel, one at a time per core this process may use (nproc honours the CPU affinity);
# tests that must not run beside others say so in their CTest properties (RUN_SERIAL, RESOURCE_LOCK).
TEST_JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps fuzz-deps build run test test-release test-asan bench fuzz soak format clean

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

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

build: deps
	cmake --preset release
	cmake --build --preset release

# Starts the game in a window; without a display, wendo says so and names wendo-headless.
run: build
	./build/release/wendo

test: test-release test-asan

test-release: deps
	cmake --preset release
	cmake --build --preset release
	ctest --preset release -j $(TEST_JOBS)

test-asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan -j $(TEST_JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release
	@set -e; for b in build/release/bench/*_bench; do \
	  [ -x "$$b" ] || continue; echo "== $$b"; "$$b" --benchmark_min_time=0.2; \
	done

# Long play, headless: 20,000 frames (at least 16 levels) under AddressSanitizer + LeakSanitizer at
# 640x360, where the heap in use at the menus must grow by less than 256 KiB from the first levels to
# the last; 36,000 frames optimised at 640x360 with resident memory growth below 1 MiB; 12,000 at
# 1280x720; a level played to the end of the road at 960x540. Then the windowed game under
# AddressSanitizer on an X server for three minutes: sessions closed on the title and mid-level, the
# window resized as they go (on SOAK_DISPLAY, or a private one).
soak: deps
	cmake --preset asan
	cmake --build --preset asan --target wendo-headless wendo
	sh tools/soak/soak.sh --heap-limit 256 build/asan/wendo-headless 20000 16
	cmake --preset release
	cmake --build --preset release --target wendo-headless
	sh tools/soak/soak.sh --rss-limit 1024 build/release/wendo-headless 36000 8
	sh tools/soak/soak.sh --size 1280x720 build/release/wendo-headless 12000 8
	sh tools/soak/soak.sh --size 960x540 --script tools/soak/road_script.txt --min-ends 1 \
	  build/release/wendo-headless 18000 1
	DISPLAY=$(SOAK_DISPLAY) sh tools/soak/window_soak.sh build/asan/wendo 180

# Fuzz targets: the .orvo reader, the asset compiler (a whole JSON source, and SVG path data), the
# method channel codec and the renderer's path and paint byte decoders. `make fuzz` runs each one in
# FUZZ_TARGETS for FUZZ_SECONDS. Each target's folder holds corpus/ (committed seeds) and
# regressions/ (committed findings); an input that makes a target fail lands in its regressions/
# (commit it with the fix) and `make test` replays both folders.
FUZZ_TARGETS ?= orvo_reader orvo_source svg_path method_codec wav_reader render_decoders
fuzz_data_orvo_reader := engine/format/fuzz/orvo_reader
fuzz_dict_orvo_reader := engine/format/fuzz/orvo_reader/orvo.dict
fuzz_seeds_orvo_reader := build/fuzz/fixtures build/fuzz/assets
fuzz_data_orvo_source := tools/orvo-pack/fuzz/orvo_source
fuzz_dict_orvo_source := tools/orvo-pack/fuzz/orvo_source/source.dict
fuzz_data_svg_path := tools/orvo-pack/fuzz/svg_path
fuzz_data_method_codec := toolkit/fuzz/method_codec
fuzz_data_render_decoders := engine/render/fuzz/render_decoders

# One target's run; the blank line before `endef` makes each expansion its own recipe line.
define run_fuzz_target
	$(if $(fuzz_data_$(1)),,$(error unknown fuzz target "$(1)"; the targets are orvo_reader orvo_source svg_path method_codec render_decoders))
	@echo "== fuzzing $(1) for $(FUZZ_SECONDS) s"
	mkdir -p build/fuzz/corpus/$(1)
	build/fuzz/fuzz/$(1)_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 $(if $(fuzz_dict_$(1)),-dict=$(fuzz_dict_$(1))) \
	  -artifact_prefix=$(fuzz_data_$(1))/regressions/ build/fuzz/corpus/$(1) \
	  $(fuzz_data_$(1))/regressions $(wildcard $(fuzz_data_$(1))/corpus) $(fuzz_seeds_$(1))

endef

fuzz: fuzz-deps
	cmake --preset fuzz
	cmake --build --preset fuzz --target $(FUZZ_TARGETS:%=%_fuzz) \
	  $(if $(filter orvo_reader,$(FUZZ_TARGETS)),wendo_engine_fixtures_packed wendo_assets)
	$(foreach t,$(FUZZ_TARGETS),$(call run_fuzz_target,$(t)))
format:
	git ls-files '*.cpp' '*.hpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
