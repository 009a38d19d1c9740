# The two commands of the README, over CMake:
#   make demo   builds the program and runs it on a demo data folder
#   make test   builds everything and runs every test: the test suite in the
#               normal build and again under ASan and UBSan, the static
#               checks of src/, and each fuzz target for a few seconds
BUILD := build
SANITIZE_BUILD := build-asan
FUZZ_BUILD := build-fuzz
FUZZ_SECONDS := 5
JOBS := $(shell nproc)

.PHONY: all setup build test test-sanitize lint fuzz demo

all: build

setup:
	@tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-sanitize lint fuzz

test-sanitize: setup
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGLIMRAX_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

lint: build
	JOBS=$(JOBS) tools/lint.sh $(BUILD)

fuzz: setup
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DGLIMRAX_FUZZ=ON -DGLIMRAX_FUZZ_SECONDS=$(FUZZ_SECONDS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	rm -f $(FUZZ_BUILD)/fuzz/*/summary.txt
	ctest --test-dir $(FUZZ_BUILD) --output-on-failure -j $(JOBS)
	@cat $(FUZZ_BUILD)/fuzz/*/summary.txt
