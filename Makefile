# Entry points for people and CI. Everything else is CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local

.PHONY: deps configure build test bench run screenshots install package clean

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

# The app, paceloom-cli, their libraries and QML module, desktop entry, icon, metainfo, man page
# and bash completion under $(PREFIX).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# A Debian package of all of the above: $(BUILD_DIR)/paceloom_<version>_<arch>.deb
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)
