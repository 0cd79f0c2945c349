# SPDX-License-Identifier: GPL-3.0-or-later
# Two commands for a newcomer: `make run` and `make test`.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60
CMAKE_GEN := -G Ninja

.PHONY: deps build run demo screenshots package package-check test tidy test-sanitize test-tsan fuzz fuzz-run bench bench-peers clean

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B build $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build -j $(JOBS)

# The desktop program; without a display it says so and shows qvl instead.
run: build
	@scripts/run-desktop build

# A bundled sample site served on loopback and mirrored with qvl.
demo: build
	@scripts/demo build

# Pictures of the main window and the dialogs, rendered offscreen: at the
# normal size, at scale factor 2 and with a 14 pt font.
screenshots: build
	QT_QPA_PLATFORM=offscreen ./build/tools/screenshots build/screenshots
	QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 ./build/tools/screenshots build/screenshots/2x
	QT_QPA_PLATFORM=offscreen ./build/tools/screenshots build/screenshots/14pt 14

# A Debian package of build/ (its dependencies read from the programs' shared
# libraries) in build/, and the check CI runs on it.
package: build
	@cmake --build build --target package

package-check: package
	scripts/package-check build

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS) --timeout 300

# The style guide's checks (.clang-tidy) over src/, with build/'s compile commands.
tidy: build
	JOBS=$(JOBS) scripts/check-tidy build

test-sanitize: deps
	@cmake -S . -B build-asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DQVL_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS) --timeout 600

# The same tests under ThreadSanitizer: the crawl runs on a thread of its own
# in the desktop program, and every test that crawls from a second thread
# checks the contract here.
test-tsan: deps
	@cmake -S . -B build-tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQVL_TSAN=ON >/dev/null
	@cmake --build build-tsan -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/tsan.supp \
	  ctest --test-dir build-tsan --output-on-failure -j $(JOBS) --timeout 600

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQVL_FUZZ=ON -DQVL_TESTS=OFF -DQVL_WERROR=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

fuzz-run: fuzz
	scripts/fuzz-run build-fuzz $(FUZZ_SECONDS)

bench: deps
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQVL_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

# Side by side with other site copiers; a measurement, not part of test or CI.
bench-peers:
	@scripts/install-deps --bench-peers
	@cmake -S . -B build-bench $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQVL_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS) --target qvl generate_site
	bench/peers

clean:
	rm -rf build build-asan build-tsan build-fuzz build-bench
