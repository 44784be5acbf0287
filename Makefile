# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup configure build run test test-native test-ui

setup:
	@scripts/setup

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/OrvelDownloader

test-native: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-ui: setup
	@if [ -f ui/package.json ]; then cd ui && npm test --silent; fi

test: test-native test-ui
