# make demo   renders sample symbols into out/
# make test   builds everything and runs every test
# Each installs the Debian packages it needs first (apt-get; root or sudo).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test bench clean deps-build deps-test

all: build

deps-build:
	tools/install-deps.sh build

deps-test:
	tools/install-deps.sh test

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	tools/demo.sh $(BUILD)/cli/barcd out $(BUILD)/tools/barcd-make-sample-db

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps-test build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) out
