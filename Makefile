# SPDX-License-Identifier: GPL-3.0-or-later
# Entry points for people and CI. Everything else is CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
SANITIZE_DIR ?= build-sanitize
FUZZ_SECONDS ?= 60
FUZZ_SEED ?= 1

PREFIX ?= /usr/local

.PHONY: deps configure build test bench run screenshots sanitize fuzz install package clean

deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

bench: build
	@set -e; for b in $(BUILD_DIR)/bench/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then echo "== $$b"; "$$b"; fi; \
	done

run: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target Paceloom
	$(BUILD_DIR)/src/app/Paceloom

# Every page and state as PNG, rendered offscreen at scale 2, into $(BUILD_DIR)/screenshots.
screenshots: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target paceloom-screenshots
	QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 QT_QUICK_BACKEND=software $(BUILD_DIR)/tools/screenshots/paceloom-screenshots $(BUILD_DIR)/screenshots

# Everything built with AddressSanitizer and UndefinedBehaviorSanitizer in its own folder, then the
# whole suite; any finding fails its test. Known leaks of the system libraries are listed in
# tests/sanitizers/lsan.supp.
sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DPACELOOM_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR) --parallel $(JOBS)
	cd $(SANITIZE_DIR) && \
	  ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure --parallel $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (the suite gives them 3); inputs that found something are
# kept in $(BUILD_DIR)/fuzz-findings. Fails when any target found something.
fuzz: configure
	cmake --build $(BUILD_DIR) --parallel $(JOBS) --target paceloom-fuzz
	@status=0; for t in $$($(BUILD_DIR)/tests/fuzz/paceloom-fuzz list | cut -d' ' -f1); do \
	  $(BUILD_DIR)/tests/fuzz/paceloom-fuzz $$t --seconds $(FUZZ_SECONDS) --seed $(FUZZ_SEED) \
	    --findings $(BUILD_DIR)/fuzz-findings || status=1; \
	done; exit $$status

# The app, paceloom-cli, their libraries and QML module, desktop entry, icon, metainfo, man page
# and bash completion under $(PREFIX).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian package of all of the above, built from debian/ by dpkg-buildpackage (no tests, no
# benchmarks, no npm) and checked by lintian --pedantic: $(PACKAGE_DIR)/paceloom_<version>_<arch>.deb
# and its -dbgsym package.
PACKAGE_DIR ?= $(BUILD_DIR)/package
package:
	scripts/install-deps --no-fitsdk
	JOBS=$(JOBS) scripts/build-package $(PACKAGE_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
