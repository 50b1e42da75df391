# Entry points for people and CI. Everything else is CMake.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test bench run clean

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

run: build
	@echo "The Paceloom desktop app is not part of the build yet; it arrives with the user-interface work."
	@echo "Until then the command-line tool is the way in: $(BUILD_DIR)/src/cli/paceloom-cli --help"

clean:
	rm -rf $(BUILD_DIR)
