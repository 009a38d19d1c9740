# The two commands of the README, over CMake:
#   make demo   builds the program and runs it on a demo data folder
#   make test   builds everything and runs every test
BUILD := build
JOBS := $(shell nproc)

.PHONY: all setup build test demo

all: build

setup:
	@tools/setup.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
