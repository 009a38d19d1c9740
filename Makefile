# The two commands of the README, over CMake:
#   make demo   builds the program and runs it on a demo data folder
#   make test   builds everything and runs every test: the test suite in the
#               normal build and again under ASan and UBSan, the static
#               checks of src/, and each fuzz target for a few seconds
# and the Windows build, cross-compiled with mingw-w64:
#   make windows       builds build-windows/glimrax.exe and packs
#                      glimrax-1.01-windows-x86_64.zip beside it
#   make test-windows  builds the Windows tests too and runs them under wine
#                      (part of make test)
# and one for the README's picture:
#   make picture  runs the demo in a terminal and draws docs/console.png
# and one that measures the program against its performance targets:
#   make bench    writes bench/results.md; BENCH_PROGRAM=path measures another
#                 build of the program
BUILD := build
SANITIZE_BUILD := build-asan
FUZZ_BUILD := build-fuzz
WINDOWS_BUILD := build-windows
FUZZ_SECONDS := 5
JOBS := $(shell nproc)
# The project's own builds treat warnings as errors; a packager's need not.
CONFIGURE := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMRAX_WERROR=ON

.PHONY: all setup build test test-sanitize test-windows windows lint fuzz demo picture bench

all: build

setup:
	@tools/setup.sh test

build: setup
	cmake -S . -B $(BUILD) $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize test-windows lint fuzz

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) $(CONFIGURE) -DGLIMRAX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The program, stamped, and its download: nothing here runs under wine.
WINDOWS_CONFIGURE := $(CONFIGURE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
windows: setup
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target glimrax windows_zip

# The test discovery and the tests run Windows programs, all inside one wine
# session: the build folder's own wine prefix, its server and services. Last,
# both builds on one game: the same files, messages and console text.
test-windows: windows build
	tools/wine_session.sh $(WINDOWS_BUILD)/wine-prefix sh -c \
	  'cmake --build $(WINDOWS_BUILD) -j $(JOBS) && \
	   ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) && \
	   tools/windows_matches_linux.py $(BUILD)/glimrax $(WINDOWS_BUILD)/glimrax.exe \
	     $(WINDOWS_BUILD)/wine-prefix'

lint: build
	JOBS=$(JOBS) tools/lint.sh $(BUILD)

fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) $(CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ \
	  -DGLIMRAX_FUZZ=ON -DGLIMRAX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	rm -f $(FUZZ_BUILD)/fuzz/*/summary.txt
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	@cat $(FUZZ_BUILD)/fuzz/*/summary.txt

# Odds of 1 make every cloaked player's cloak fail, so the run always shows
# what a failure does.
DEMO := demo-data
demo: setup
	cmake -S . -B $(BUILD) $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target glimrax
	rm -rf $(DEMO) && python3 tools/demo_data.py make $(DEMO)/before
	cp -r $(DEMO)/before $(DEMO)/game
	$(BUILD)/glimrax 1 $(DEMO)/game
	@echo
	@python3 tools/demo_data.py changes $(DEMO)/before $(DEMO)/game

# The console picture of the README: the demo run in a tmux pane, drawn from
# the cells read back from it. The run works on a copy of the demo folder.
picture: setup
	cmake -S . -B $(BUILD) $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS) --target glimrax
	rm -rf $(DEMO) && python3 tools/demo_data.py make $(DEMO)/game
	python3 tools/console_picture.py --program $(BUILD)/glimrax --prob 1 $(DEMO)/game docs/console.png

# The measuring tools are installed for the benchmark alone, so that building
# and testing never need them.
BENCH_BUILD := build-bench
BENCH_PROGRAM := $(BENCH_BUILD)/glimrax
BENCH_PACKAGES := hyperfine strace valgrind time file binutils linux-perf libbenchmark-dev
bench:
	@GLIMRAX_SETUP_EXTRA="$(BENCH_PACKAGES)" tools/setup.sh
	cmake -S . -B $(BENCH_BUILD) $(CONFIGURE) -DGLIMRAX_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target glimrax glimrax_microbench
	python3 -B bench/run_bench.py --program $(BENCH_PROGRAM) \
	  --microbench $(BENCH_BUILD)/bench/glimrax_microbench --work $(BENCH_BUILD)/scenarios
