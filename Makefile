# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: setup page configure build run test test-native test-page test-e2e

setup:
	@scripts/setup

# The page is built first: the native build embeds ui/dist.
page: setup
	@if [ -f ui/package.json ]; then cd ui && npm run --silent build; fi

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: page configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/OrvelDownloader

test-native: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-page: page
	@if [ -f ui/package.json ]; then cd ui && npm test --silent; fi

# The whole application in its real window, driven by WebDriver under Xvfb (a few minutes).
test-e2e: build
	@tests/e2e/run $(BUILD)

test: test-native test-page test-e2e
