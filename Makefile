# Wraps CMake: `make run` builds and runs the program on the sample list file,
# `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# CI builds with warnings as errors.
WERROR := $(if $(filter true,$(CI)),ON,OFF)

.PHONY: all build run test install package picture clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DTAGESBLICK_WERROR=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/tagesblick

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# DESTDIR=... stages the install below another root.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The .deb lands in $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# Redraws docs/tagesblick.svg from a run in tmux; not part of the tests.
picture: build
	/usr/bin/python3 tools/picture.py $(BUILD)/tagesblick docs/tagesblick.svg

clean:
	rm -rf $(BUILD)
