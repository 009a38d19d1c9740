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
# and the builds for other machines:
#   make test-big-endian  the s390x build's unit tests under qemu-user, and
#                         its program beside this machine's (part of make test)
#   make test-cross    the arm64 and armhf builds' unit and program tests
#                      under qemu-user, the 32-bit Windows build's tests
#                      under 32-bit wine in a Debian root of their own
#   make release       fills dist/ with what an operator downloads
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

.PHONY: all setup build test test-normal test-sanitize test-windows windows lint fuzz demo picture bench \
  test-big-endian test-cross test-cross-arm64 test-cross-armhf test-cross-windows-x86 release

all: build

setup:
	@tools/setup.sh test

build: setup
	cmake -S . -B $(BUILD) $(CONFIGURE)
	cmake --build $(BUILD) -j $(JOBS)

# The parts of make test, two at a time: each leaves the machine idle for a
# good part of its time (a test waiting out a lock, a link, wine starting, a
# configure step), and no two share a folder. Each part's output comes whole
# when it ends, the longest part first.
TEST_PARTS := test-sanitize test-normal test-windows test-big-endian lint fuzz
# The builds that a part starts keep their own -j, without this make's jobs.
unexport MAKEFLAGS
test: build
	$(MAKE) --no-print-directory -j 2 --output-sync=target $(TEST_PARTS)

test-normal: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The sanitizers watch the program's own code: the tests that run it, in
# the test process or as a process of its own, and on a terminal. The
# package, the documents and the tools' scripts are the normal build's.
test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) $(CONFIGURE) -DGLIMRAX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -L '^(unit|program|terminal)$$'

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

# The builds for other machines need their cross compilers and qemu-user,
# installed for the targets that use them.
CROSS_LINUX_PACKAGES := g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user
BIG_ENDIAN_PACKAGES := g++-s390x-linux-gnu qemu-user
WINDOWS_X86_PACKAGES := g++-mingw-w64-i686-posix

# The big-endian check: every field of the host files is read and written
# little-endian on a machine that is not. The s390x build's unit tests run
# under qemu-user, and its program and this machine's on the same games
# leave the same bytes.
BIG_ENDIAN_BUILD := build-s390x
test-big-endian: build
	@GLIMRAX_SETUP_EXTRA="$(BIG_ENDIAN_PACKAGES)" tools/setup.sh test
	cmake -S . -B $(BIG_ENDIAN_BUILD) $(CONFIGURE) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake
	cmake --build $(BIG_ENDIAN_BUILD) -j $(JOBS) --target glimrax glimrax_unit_tests
	ctest --test-dir $(BIG_ENDIAN_BUILD) --output-on-failure -j $(JOBS) -L unit -E '$(EMULATION_BREAKS)'
	tools/machines_match.py cmake/linux-s390x.cmake $(BUILD)/glimrax $(BIG_ENDIAN_BUILD)/glimrax

# The small boards' machines, arm64 and armhf: their unit and program tests
# under qemu-user, in a namespace of their own where every program of the
# machine that a test starts runs emulated (tools/qemu_session.py). Left
# out, as only emulation breaks them:
# - RealFaults.AFolderOfAHundredThousandOtherEntriesFitsInFourMegabytes: the
#   4 MB address-space limit holds for qemu too, which needs more itself;
# - ClosedConsole.StandardStreamsClosedWhereNeitherDevNullNorTheRootOpensRefuseTheRun:
#   the root that it makes needs a proc mount, which the namespace's root
#   may not make;
# - ClosedConsole.StandardStreamsClosedWhereDevNullCannotBeOpenedNeverLeadToADataFile:
#   it makes a device node, which the namespace's root may not (it would
#   skip itself);
# - PosixRandomSource.GivesUpWithTheSystemsErrorWhenRefillsKeepFailing: it
#   refuses getrandom through a system-call filter, which qemu does not set
#   for the program it runs (it would skip itself);
# - ConsoleOnAPipe.ARunWaitingForItsReaderEndsByTheFirstEndingSignalThatCame:
#   it sees the program wait in write(2) in /proc/PID/syscall, which shows
#   the emulator's own system calls, numbered for this machine;
# - ConsoleOnAFile.ARunEndedBySigtermOrSighupAtAnyMomentEndsBetweenPlayers:
#   a signal that comes while the emulated program is already ending is
#   taken by qemu and never handed to the program (seen once in 800 runs).
EMULATION_BREAKS := ^(RealFaults\.AFolderOfAHundredThousandOtherEntriesFitsInFourMegabytes|ClosedConsole\.StandardStreamsClosedWhere(NeitherDevNullNorTheRootOpensRefuseTheRun|DevNullCannotBeOpenedNeverLeadToADataFile)|PosixRandomSource\.GivesUpWithTheSystemsErrorWhenRefillsKeepFailing|ConsoleOnAPipe\.ARunWaitingForItsReaderEndsByTheFirstEndingSignalThatCame|ConsoleOnAFile\.ARunEndedBySigtermOrSighupAtAnyMomentEndsBetweenPlayers)$$
test-cross: test-cross-arm64 test-cross-armhf test-cross-windows-x86
test-cross-arm64 test-cross-armhf: test-cross-%:
	@GLIMRAX_SETUP_EXTRA="$(CROSS_LINUX_PACKAGES)" tools/setup.sh test
	cmake -S . -B build-$* $(CONFIGURE) -DCMAKE_TOOLCHAIN_FILE=cmake/linux-$*.cmake
	cmake --build build-$* -j $(JOBS)
	tools/qemu_session.py cmake/linux-$*.cmake build-$*/glimrax \
	  ctest --test-dir build-$* --output-on-failure -j $(JOBS) -E '$(EMULATION_BREAKS)'

# The 32-bit Windows build's tests under 32-bit wine, which needs the i386
# architecture: in a Debian root of its own, made once and kept in
# ~/.cache/glimrax (tools/wine32_root.sh), never on this machine. Its wine
# cannot run on this machine, so the tests are listed when ctest runs, in
# the root. Last, the program beside the Linux build on one game.
WINDOWS_X86_BUILD := build-windows-x86
test-cross-windows-x86: build
	@GLIMRAX_SETUP_EXTRA="$(WINDOWS_X86_PACKAGES) debootstrap" tools/setup.sh test
	cmake -S . -B $(WINDOWS_X86_BUILD) $(CONFIGURE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
	  -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST
	cmake --build $(WINDOWS_X86_BUILD) -j $(JOBS)
	tools/wine32_root.sh tools/wine_session.sh $(WINDOWS_X86_BUILD)/wine-prefix sh -c \
	  'ctest --test-dir $(WINDOWS_X86_BUILD) --output-on-failure -j $(JOBS) && \
	   tools/windows_matches_linux.py $(BUILD)/glimrax $(WINDOWS_X86_BUILD)/glimrax.exe \
	     $(WINDOWS_X86_BUILD)/wine-prefix'

# What an operator downloads, made afresh in dist/ from the commit checked
# out and checked (tools/make_release.sh): the source archive, the Debian
# packages for amd64, arm64 and armhf, the Windows zips for x86_64 and x86,
# and SHA256SUMS. Each package names MAINTAINER ("Name <address>"; git's
# user by default) as its maintainer.
RELEASE_BUILDS := build-release
MAINTAINER := $(shell git config user.name 2> /dev/null) <$(shell git config user.email 2> /dev/null)>
release:
	@GLIMRAX_SETUP_EXTRA="$(CROSS_LINUX_PACKAGES) $(WINDOWS_X86_PACKAGES)" tools/setup.sh test
	GLIMRAX_CONFIGURE="$(CONFIGURE)" tools/make_release.sh $(RELEASE_BUILDS) dist "$(MAINTAINER)" $(JOBS)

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
