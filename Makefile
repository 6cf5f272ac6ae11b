# `make`       installs what is missing, builds the plug-in in Release and
#              installs Uvo.vst3 into ~/.vst3
# `make test`  builds and runs every test through ctest
# `make bench` builds and runs the benchmarks

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
VST3_DIR ?= $(HOME)/.vst3
BUNDLE := $(BUILD_DIR)/Uvo_artefacts/$(BUILD_TYPE)/VST3/Uvo.vst3

.PHONY: all deps configure plugin install test bench clean

all: install

deps:
	@bash cmake/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	@$(MAKE) --no-print-directory deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: $(BUILD_DIR)/CMakeCache.txt

plugin: configure
	cmake --build $(BUILD_DIR) --target Uvo_VST3 -j $(JOBS)

install: plugin
	@mkdir -p "$(VST3_DIR)"
	@rm -rf "$(VST3_DIR)/Uvo.vst3"
	cp -R "$(BUNDLE)" "$(VST3_DIR)/"
	@echo "Installed $(VST3_DIR)/Uvo.vst3"

test: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure

bench: configure
	cmake --build $(BUILD_DIR) --target UvoBench -j $(JOBS)
	$(BUILD_DIR)/UvoBench --benchmark_min_time=0.2

clean:
	rm -rf $(BUILD_DIR)
