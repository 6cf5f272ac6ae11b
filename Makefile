# `make`                 installs what is missing, builds the plug-in and installs
#                        Uvo.vst3 into ~/.vst3 (BUILD_TYPE=Release by default;
#                        `make BUILD_TYPE=Debug` builds and installs a Debug one)
# `make test`            builds and runs every test through ctest
# `make test-sanitizers` builds the tests with AddressSanitizer + UndefinedBehaviorSanitizer,
#                        then with ThreadSanitizer, each in its own folder, and runs them
# `make bench`           builds the benchmarks and runs them with repetitions
#                        (`make bench-build` only builds them)
# `make bench-window`    builds the Release bundle and the real-window benchmark and
#                        runs it: the editor in a window on an X server (Xvfb when there
#                        is no display), beside a plain JUCE window; a few minutes
#                        (BENCH_WINDOW_ARGS="--repetitions 3 --seconds 5" to change)
# `make deps`            only installs the missing Debian packages and the test locale
# `make source-archive`  writes $(BUILD_DIR)/Uvo-<version>-source.zip, the complete
#                        source of the bundle (`make source-archive-check` also
#                        unpacks it and configures the unpacked tree)
# `make windows`         cross-builds the Release module for 64-bit Windows (mingw-w64)
#                        into build-windows; `make test-windows` runs its tests under Wine
#
# Each build type gets its own folder (build-release, build-debug, build-asan,
# build-tsan). A folder counts as configured only once cmake has succeeded in it.

BUILD_TYPE ?= Release
BUILD_DIR ?= build-$(shell echo '$(BUILD_TYPE)' | tr '[:upper:]' '[:lower:]')
# Jobs for the builds: the CPUs this machine or container lets us use.
JOBS ?= $(shell bash cmake/jobs.sh)
# Test processes ctest runs at once: as many as JOBS, fewer when the free memory
# would not hold them at the peak each build type's test process reaches, in MiB
# with room to spare (a window case adds its Xvfb, about 80). Measured peaks:
# about 90 in Release, 520 under AddressSanitizer, 260 under ThreadSanitizer.
TEST_MIB ?= 300
ASAN_TEST_MIB ?= 800
TSAN_TEST_MIB ?= 600
test_jobs = $(shell bash cmake/jobs.sh $(JOBS) $(1))
VST3_DIR ?= $(HOME)/.vst3
BUNDLE = $(BUILD_DIR)/Uvo_artefacts/$(BUILD_TYPE)/VST3/Uvo.vst3
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
# Extra cmake arguments for every configure, e.g. CMAKE_ARGS=-DUVO_WERROR=OFF
CMAKE_ARGS ?=
# Repetitions of every benchmark case in `make bench`.
BENCH_REPETITIONS ?= 9
# Arguments of the real-window benchmark (see bench/window/WindowBench.cpp).
BENCH_WINDOW_ARGS ?=

# Ninja (installed by `make deps`) keeps every core busy across targets.
GENERATOR ?= Ninja
# ccache speeds up rebuilds when it is installed; the build does not need it.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Written after a successful configure only, so an interrupted or failed one
# is run again next time instead of being taken for a finished one.
configured = $(1)/.uvo-configured-$(2)

.PHONY: all deps configure plugin install test test-sanitizers test-asan test-tsan bench bench-build source-archive source-archive-check bench-window clean

all: install

deps:
	@bash cmake/install-deps.sh

# --- the plug-in and the plain tests --------------------------------------------
$(call configured,$(BUILD_DIR),$(BUILD_TYPE)):
	@bash cmake/install-deps.sh
	@rm -f $(BUILD_DIR)/.uvo-configured-*
	cmake -S . -B $(BUILD_DIR) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(LAUNCHER) $(CMAKE_ARGS)
	@touch $@

configure: $(call configured,$(BUILD_DIR),$(BUILD_TYPE))

plugin: configure
	cmake --build $(BUILD_DIR) --target Uvo_VST3 -j $(JOBS)

install: plugin
	@test -d "$(BUNDLE)" || { echo "No bundle at $(BUNDLE)" >&2; exit 1; }
	@mkdir -p "$(VST3_DIR)"
	@rm -rf "$(VST3_DIR)/Uvo.vst3"
	cp -R "$(BUNDLE)" "$(VST3_DIR)/"
	@echo "Installed $(BUILD_TYPE) build: $(VST3_DIR)/Uvo.vst3"

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure --parallel $(call test_jobs,$(TEST_MIB))

bench-build: configure
	cmake --build $(BUILD_DIR) --target UvoBench UvoWindowBench -j $(JOBS)

bench: bench-build
	$(BUILD_DIR)/UvoBench --benchmark_min_time=0.1 --benchmark_repetitions=$(BENCH_REPETITIONS) \
		--benchmark_enable_random_interleaving=true

# The bundle it loads is the one built beside it (a Release one unless BUILD_TYPE says otherwise).
bench-window: configure
	cmake --build $(BUILD_DIR) --target UvoWindowBench -j $(JOBS)
	$(BUILD_DIR)/UvoWindowBench $(BENCH_WINDOW_ARGS)

# --- the source archive of a release -----------------------------------------------
source-archive: configure
	cmake --build $(BUILD_DIR) --target UvoSourceArchive

source-archive-check: configure
	cmake --build $(BUILD_DIR) --target UvoSourceArchiveCheck

# --- sanitizers --------------------------------------------------------------------
# Optimised a little (-O1) with line tables, so the reports point at source lines.
SANITIZER_CONFIG = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUVO_BUILD_BENCH=OFF $(LAUNCHER) $(CMAKE_ARGS)

$(call configured,$(ASAN_DIR),asan):
	@bash cmake/install-deps.sh
	@rm -f $(ASAN_DIR)/.uvo-configured-*
	cmake -S . -B $(ASAN_DIR) -G "$(GENERATOR)" -DUVO_SANITIZER=address $(SANITIZER_CONFIG)
	@touch $@

$(call configured,$(TSAN_DIR),tsan):
	@bash cmake/install-deps.sh
	@rm -f $(TSAN_DIR)/.uvo-configured-*
	cmake -S . -B $(TSAN_DIR) -G "$(GENERATOR)" -DUVO_SANITIZER=thread $(SANITIZER_CONFIG)
	@touch $@

# A report ends the test process (undefined behaviour is built to be fatal),
# so ctest counts the test as failed.
test-asan: export UBSAN_OPTIONS ?= print_stacktrace=1
test-asan: export LSAN_OPTIONS ?= suppressions=$(CURDIR)/cmake/lsan-suppressions.txt:print_suppressions=0
test-asan: $(call configured,$(ASAN_DIR),asan)
	@echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
	@echo "   (UvoAllocTests is left out: it counts calls into the allocator that ASan replaces)"
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --test-dir $(ASAN_DIR) --output-on-failure --parallel $(call test_jobs,$(ASAN_TEST_MIB))

test-tsan: export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1
test-tsan: $(call configured,$(TSAN_DIR),tsan)
	@echo "== ThreadSanitizer =="
	cmake --build $(TSAN_DIR) -j $(JOBS)
	ctest --test-dir $(TSAN_DIR) --output-on-failure --parallel $(call test_jobs,$(TSAN_TEST_MIB))

test-sanitizers:
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-tsan

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR)

# --- 64-bit Windows: cross-built with mingw-w64, tested under Wine ------------------
# Its packages (mingw-w64, Wine) and its libpng and libjpeg-turbo, built from
# Debian's source packages into WINDOWS_DEPS_DIR, come with the first Windows
# target only (cmake/install-windows-deps.sh). Always a Release build.
WINDOWS_DIR ?= build-windows
WINDOWS_DEPS_DIR ?= build-windows-deps
# Test processes at once under Wine, as for TEST_MIB: a Release test process with
# Wine's own libraries loaded into it, and room to spare.
WINDOWS_TEST_MIB ?= 400
WINDOWS_BUNDLE = $(WINDOWS_DIR)/Uvo_artefacts/Release/VST3/Uvo.vst3
WINDOWS_CONFIG = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	-DUVO_WINDOWS_DEPS=$(CURDIR)/$(WINDOWS_DEPS_DIR)/mingw64 \
	-DCMAKE_BUILD_TYPE=Release -DUVO_BUILD_BENCH=OFF $(LAUNCHER) $(CMAKE_ARGS)

.PHONY: windows windows-deps test-windows clean-windows

windows-deps:
	@bash cmake/install-deps.sh
	@bash cmake/install-windows-deps.sh $(WINDOWS_DEPS_DIR)

$(call configured,$(WINDOWS_DIR),windows):
	@$(MAKE) --no-print-directory windows-deps
	@rm -f $(WINDOWS_DIR)/.uvo-configured-*
	cmake -S . -B $(WINDOWS_DIR) -G "$(GENERATOR)" $(WINDOWS_CONFIG)
	@touch $@

# The module, checked after linking to import Windows' own DLLs only.
windows: $(call configured,$(WINDOWS_DIR),windows)
	cmake --build $(WINDOWS_DIR) --target Uvo_VST3 -j $(JOBS)
	@echo "Windows module: $(WINDOWS_BUNDLE) (copy it into C:\\Program Files\\Common Files\\VST3)"

test-windows: $(call configured,$(WINDOWS_DIR),windows)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	bash cmake/windows-ctest.sh $(WINDOWS_DIR) $(call test_jobs,$(WINDOWS_TEST_MIB))

clean-windows:
	rm -rf $(WINDOWS_DIR) $(WINDOWS_DEPS_DIR)
