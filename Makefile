# Wraps CMake: `make run` builds the program alone (no GoogleTest needed) and
# runs it on the sample list file, `make test` builds and runs every test,
# `make install` installs the stripped program, `make package` builds the
# Debian package with dpkg-buildpackage in a build folder of its own, `make
# test-asan` runs the tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, `make lint` checks the layout and runs
# clang-tidy, `make fuzz` runs each fuzz target for FUZZ_SECONDS, `make
# bench` builds and runs the micro-benchmarks.
BUILD ?= build
ASAN_BUILD ?= build-asan
LINT_BUILD ?= build-lint
FUZZ_BUILD ?= build-fuzz
BENCH_BUILD ?= build-bench
PACKAGE_BUILD ?= build-package
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
# CI builds with warnings as errors.
WERROR := $(if $(filter true,$(CI)),ON,OFF)
FUZZ_TARGETS := fuzz_number_from_text fuzz_list_reader fuzz_list_check fuzz_print_coloured fuzz_run_listing fuzz_ics_writer fuzz_list_order fuzz_vcard_reader
FORMATTED := $(shell git ls-files 'src/*.h' 'src/*.cc' 'tests/*.h' 'tests/*.cc' 'fuzz/*.h' 'fuzz/*.cc' 'bench/*.cc' 2>/dev/null)

.PHONY: all build run test test-asan lint fuzz fuzz-build bench install package picture clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DTAGESBLICK_WERROR=$(WERROR)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target tagesblick -j $(JOBS)
	cd examples && $(abspath $(BUILD))/tagesblick

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# DESTDIR=... stages the install below another root.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# The Debian package of debian/, built by dpkg-buildpackage in a copy of the
# tree inside $(PACKAGE_BUILD) (the build folders left out), so that the
# tree stays as it was and the .deb, its -dbgsym, the .buildinfo and the
# .changes land in $(PACKAGE_BUILD), the copy's parent folder.
package:
	rm -rf $(PACKAGE_BUILD)/source
	mkdir -p $(PACKAGE_BUILD)/source
	tar -c --exclude-vcs --anchored --exclude='./build*' . | tar -x -C $(PACKAGE_BUILD)/source
	cd $(PACKAGE_BUILD)/source && TAGESBLICK_WERROR=$(WERROR) dpkg-buildpackage -b -us -uc -J$(JOBS)

# Redraws docs/tagesblick.svg from a run in tmux; not part of the tests.
picture: build
	/usr/bin/python3 tools/picture.py $(BUILD)/tagesblick docs/tagesblick.svg

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAGESBLICK_WERROR=$(WERROR) -DTAGESBLICK_SANITIZE=ON

test-asan: $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Quiet but for findings: run-clang-tidy's command lines and clang's counts
# of suppressed warnings are dropped (a colour reset before a count is kept);
# its exit status stays.
lint: SHELL := /bin/bash
lint: .SHELLFLAGS := -o pipefail -c
# Configured on every run, so that the compile commands name the files as
# they are now, after a file moved.
lint:
	@cmake -S . -B $(LINT_BUILD) -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTAGESBLICK_TESTS=OFF >/dev/null
	@clang-format --dry-run -Werror $(FORMATTED)
	@run-clang-tidy -p $(LINT_BUILD) -quiet -j $(JOBS) '$(CURDIR)/src/' 2>&1 | awk ' \
	  /^clang-tidy[-0-9]* .* -quiet / { next } \
	  { sub(/[0-9]+ warnings? generated\.$$/, "") } \
	  /^\033\[0m$$/ { printf "%s", $$0; next } \
	  $$0 != "" { print }'

$(FUZZ_BUILD)/CMakeCache.txt:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAGESBLICK_TESTS=OFF -DTAGESBLICK_FUZZ=ON

fuzz-build: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target starts from its seeds in fuzz/corpus/<target>; what it finds on
# the way goes to a scratch folder, so the seeds in the repository stay small.
fuzz: fuzz-build
	@set -e; for target in $(FUZZ_TARGETS); do \
	  work=$(FUZZ_BUILD)/corpus/$$target; mkdir -p $$work; \
	  echo "== $$target for $(FUZZ_SECONDS) s"; \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    $(FUZZ_BUILD)/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	      -artifact_prefix=$(FUZZ_BUILD)/ $$work fuzz/corpus/$$target; \
	done

$(BENCH_BUILD)/CMakeCache.txt:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAGESBLICK_TESTS=OFF -DTAGESBLICK_BENCH=ON

bench: $(BENCH_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/tagesblick_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(LINT_BUILD) $(FUZZ_BUILD) $(BENCH_BUILD) $(PACKAGE_BUILD)
