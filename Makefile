# make demo      renders sample symbols into out/
# make test      builds everything and runs every test
# make bench     runs the benchmarks, then bench/compare.sh (barcd against zint and itself)
# make install   installs the libraries, their headers and barcd under PREFIX
# make package   a Debian package of the same (cpack -G DEB) in $(BUILD)
# make docs      the API reference (Doxygen) in $(BUILD)/docs/html
# make sanitize  builds everything with the sanitizers (SANITIZE) in build-asan and runs every test
# make fuzz      builds the fuzz harnesses with clang in build-fuzz and runs each FUZZ_TIME seconds
# Each installs the Debian packages it needs first (apt-get; root or sudo).
# CMAKE_ARGS passes more options to CMake, e.g. CMAKE_ARGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON.

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
CMAKE_ARGS ?=
ASAN_BUILD ?= build-asan
SANITIZE ?= address,undefined,float-cast-overflow
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60

.PHONY: all build demo test bench install package docs sanitize fuzz clean deps-build deps-test

all: build

deps-build:
	tools/install-deps.sh build

deps-test:
	tools/install-deps.sh test

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	tools/demo.sh $(BUILD)/cli/barcd out $(BUILD)/tools/barcd-make-sample-db

test: deps-test build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

bench: deps-test build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done
	bench/compare.sh $(BUILD)

install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	tools/install-deps.sh package
	cd $(BUILD) && cpack -G DEB

docs: deps-build
	tools/install-deps.sh docs
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)
	cmake --build $(BUILD) --target docs

sanitize: deps-test
	tools/sanitize.sh $(ASAN_BUILD) $(SANITIZE) $(JOBS)

fuzz: deps-test
	tools/fuzz.sh $(FUZZ_BUILD) $(FUZZ_TIME) $(JOBS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) out
