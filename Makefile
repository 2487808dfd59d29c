# The two commands of the README: `make run` and `make test`. Both install what is missing first.
JOBS      ?= $(shell nproc)
BUILD     ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
SANITIZE  ?= 1
FUZZ      ?= 1
CMAKE_GEN := -G Ninja
XVFB      := xvfb-run -a -s "-screen 0 1280x720x24"

.PHONY: all deps configure build test test-main test-asan test-fuzz run bench clean format format-check

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test-main: build
	cd $(BUILD) && $(XVFB) ctest --output-on-failure -j $(JOBS) -LE fuzz

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		$(XVFB) ctest --output-on-failure -j $(JOBS) -LE fuzz

test-fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_FUZZ=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target vq_fuzzers
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS) -L fuzz --no-tests=ignore

TEST_STEPS := test-main
ifeq ($(SANITIZE),1)
TEST_STEPS += test-asan
endif
ifeq ($(FUZZ),1)
TEST_STEPS += test-fuzz
endif

test: $(TEST_STEPS)

run: build
	@bash scripts/run-game.sh $(BUILD)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vq_benchmarks
	@set -e; for b in $(BUILD)/bench/*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

# One layout for the tree (.clang-format); data/ and test fixtures are not code.
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.inl' ':!:data/**' ':!:tests/fixtures/**'

format:
	@$(FORMAT_FILES) | xargs -0 -r clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -0 -r clang-format --dry-run --Werror
