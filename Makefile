# Two commands on a fresh Debian 12 machine:
#   make run   installs what is missing, builds, and starts the program
#   make test  the same, then runs the whole test suite
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
# Let ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build run test package clean skin-shots

all: build

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo; \
	fi

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/vaskelo

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The Debian package, in the build folder (vaskelo_<version>_<arch>.deb).
package: build
	cmake --build $(BUILD_DIR) --target package
# Every style on the main window, the style dialog and the equalizer, grabbed offscreen.
skin-shots: build
	VASKELO_SKIN_SHOTS=$(CURDIR)/$(BUILD_DIR)/skin-shots QT_QPA_PLATFORM=offscreen \
	  ./$(BUILD_DIR)/tests/skins_u_skins --gtest_filter='*EveryStyle*'

clean:
	rm -rf $(BUILD_DIR)
