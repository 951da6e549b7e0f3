# make run  - install what is missing, build, start the server
# make test - install what is missing, build with sanitizers, run every suite
TEST_PRESET ?= asan
JOBS ?= $(shell nproc)

.PHONY: all setup build test run bench clean

all: build

setup:
	./scripts/setup.sh

build: setup
	cmake --preset release
	cmake --build --preset release

test: setup
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET) -- -j$(JOBS)
	ctest --preset $(TEST_PRESET) -j$(JOBS)

# Until the desktop window exists, the headless server is the runnable program.
# Pass options through ARGS, e.g. make run ARGS='--share Movies=$$HOME/Videos'.
run: build
	./build/release/companion-serve/companion-serve $(ARGS)

bench: build
	./bench/run-all.sh

clean:
	rm -rf build
