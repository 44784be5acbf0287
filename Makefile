# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

# The headless core and its tests again, built by clang with AddressSanitizer, UBSan and
# the libFuzzer targets; nothing of the desktop shell.
SANITIZE_BUILD ?= build-asan
FUZZ_SECONDS ?= 15

# The headless core and its native tests with only the POSIX ways of src/base/system_calls,
# the ones macOS takes, so that they stay tested here.
PORTABLE_BUILD ?= build-portable

.PHONY: setup page configure build run test test-native test-page test-e2e test-under-load test-e2e-under-load \
	build-sanitize test-sanitize test-fuzz build-portable test-portable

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

build-portable: setup
	@cmake -S . -B $(PORTABLE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVEL_BUILD_SHELL=OFF -DORVEL_BUILD_BENCH=OFF -DORVEL_PORTABLE=ON >/dev/null
	@cmake --build $(PORTABLE_BUILD) -j $(JOBS)

test-portable: build-portable
	@ctest --test-dir $(PORTABLE_BUILD) --output-on-failure -j $(JOBS)

build-sanitize: setup
	@CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DORVEL_BUILD_SHELL=OFF -DORVEL_BUILD_BENCH=OFF -DORVEL_SANITIZE=ON -DORVEL_FUZZ=ON >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# Leaks count as findings too; every finding fails the test that made it.
test-sanitize: build-sanitize
	@ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

test-fuzz: build-sanitize
	@tests/fuzz/run $(SANITIZE_BUILD) $(FUZZ_SECONDS)

test: test-native test-portable test-page test-e2e test-sanitize test-fuzz

# Runs $(1) while every core is contended $(2) times over, as on a busy shared machine:
# stress-ng keeps that many CPU hogs running for the whole run and is stopped by its process
# id however the run ends (its own time-out only guards a run killed outright).
under_load = stress-ng --cpu $$(($(2) * $$(nproc))) --timeout 3h --quiet & hogs=$$!; \
	trap 'kill $$hogs 2>/dev/null; wait $$hogs 2>/dev/null' EXIT; \
	$(1)

test-under-load: build
	@$(call under_load,ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) && cd ui && npm test --silent,2)

test-e2e-under-load: build
	@$(call under_load,tests/e2e/run $(BUILD),1)
