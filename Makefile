# The two commands of the README: `make run` and `make test`. Both install what is missing first.
#
# `make test` is what CI runs. It builds the tree twice, each stage timed (scripts/stage.sh):
#   plain      gcc, optimized: the game, the tools, the benchmarks and the tests marked PLAIN (too slow
#              under sanitizers) or labelled plain (the checks that play the game from outside,
#              vq_game_checks); runs those tests, then the docs check (scripts/check-docs.py: the
#              README's and docs' commands run, the README's paths exist).
#   sanitized  clang, ASan+UBSan, with libFuzzer coverage in every object: every other test, and every
#              fuzz target linked from the same objects; runs the tests, then each fuzzer for a bounded time.
JOBS      ?= $(shell nproc)
BUILD     ?= build
SAN_BUILD ?= build-san
SANITIZE  ?= 1
FUZZ      ?= 1
# Warnings in our own sources stop the build.
WERROR    ?= 1
# Unity builds (VQ_UNITY, CMakeLists.txt): each target compiled in batches of sources, about a third
# less compile time for a cold build; UNITY=0 for editing, where one changed file recompiles alone.
UNITY     ?= 1
# Seconds each fuzz target runs in `make test`, and the bound on their sum (cmake/Vq.cmake): 30 s
# a core, so the fuzz stage takes about half a minute whatever the machine.
FUZZ_SECONDS       ?= 10
FUZZ_TOTAL_SECONDS ?= $(shell echo $$(( 30 * $(JOBS) )))
# The sanitized tests run as this many shards a test program instead of one process a case
# (VQ_TEST_SHARDS, cmake/Vq.cmake): starting and ending a sanitized process costs about half a
# CPU-second, and there are thousands of cases.
TEST_SHARDS        ?= 4
CMAKE_GEN := -G Ninja
# Tests run with their own xvfb-run first in PATH (tests/support/xvfb/xvfb-run): Debian's gives
# parallel runs one display, and the server that loses takes the other's socket with it.
export PATH := $(CURDIR)/tests/support/xvfb:$(PATH)
XVFB      := xvfb-run -a -s "-screen 0 1280x720x24"
STAGE     := bash $(CURDIR)/scripts/stage.sh
export VQ_STAGE_LOG ?= $(abspath $(BUILD))/stage-times.txt
# How many checks that play the game in an X server of their own run at once (cmake/Vq.cmake,
# vq_game_checks): half the jobs, at least 2. ctest reads it from a resource spec file.
GAME_SLOTS ?= $(shell n=$$(( $(JOBS) / 2 )); [ $$n -lt 2 ] && n=2; echo $$n)
GAME_SPEC  = printf '{"version": {"major": 1, "minor": 0}, "local": [{"game": [{"id": "0", "slots": %s}]}]}\n' \
             $(GAME_SLOTS) > $(1)/game-slots.json
# BESIDE=1 (with SANITIZE=1): the sanitized build runs beside the checks that play the game, at the
# lowest priority (scripts/beside.sh): those checks wait on the game's frames and their X servers and
# leave part of a small machine's cores idle. The sanitized stage waits for it and builds what is left.
BESIDE    ?= $(SANITIZE)
BESIDE_DIR = $(abspath $(SAN_BUILD))/beside
# This make's process: a stage run beside the others ends with it.
MAKE_PID  := $(shell echo $$PPID)
# The tests of a build folder run the Python interpreter behind `python3` directly: its test-tools
# folder (cmake/Vq.cmake) comes first in their PATH.
TEST_ENV   = PATH=$(abspath $(1))/test-tools:$$PATH
SAN_ENV   := ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

UNITY_CONFIG := -DVQ_UNITY=$(if $(filter 1,$(UNITY)),ON,OFF)
PLAIN_CONFIG := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ_WERROR=$(WERROR) $(UNITY_CONFIG)
SAN_CONFIG   := -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON -DVQ_WERROR=$(WERROR) $(UNITY_CONFIG) \
                -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
                -DVQ_FUZZ=$(if $(filter 1,$(FUZZ)),ON,OFF) \
                -DVQ_FUZZ_SECONDS=$(FUZZ_SECONDS) -DVQ_FUZZ_TOTAL_SECONDS=$(FUZZ_TOTAL_SECONDS) \
                -DVQ_TEST_SHARDS=$(TEST_SHARDS)

.PHONY: all deps configure build test ci ci-checks test-start test-main test-asan test-fuzz san-build run bench bench-missions nightly clean \
        format format-check check-includes campaign pictures ground-tiles screenshot check-docs balance
.NOTPARALLEL:

all: build

deps:
	@$(STAGE) "install dependencies" bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) $(CMAKE_GEN) $(PLAIN_CONFIG)

configure: deps $(BUILD)/build.ninja

# Every test a build folder lists has its program built there (scripts/check-test-programs.py):
# each build step checks the tests that its folder runs.
CHECK_PROGRAMS := python3 $(CURDIR)/scripts/check-test-programs.py

# Everything of the plain build, tests included, for development: every test `ctest` lists there.
build: configure
	cmake --build $(BUILD) -j $(JOBS)
	@$(CHECK_PROGRAMS) $(BUILD)

# The plain half of `make test`: what is not a sanitized test.
test-main: deps
	@$(STAGE) "configure plain" cmake -S . -B $(BUILD) $(CMAKE_GEN) $(PLAIN_CONFIG)
	@$(STAGE) "build plain" cmake --build $(BUILD) -j $(JOBS) --target vq_plain
	@$(CHECK_PROGRAMS) $(BUILD) -L plain
ifeq ($(SANITIZE)$(BESIDE),11)
	@$(STAGE) "configure sanitized" cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) $(SAN_CONFIG)
	@bash scripts/beside.sh start $(BESIDE_DIR) $(MAKE_PID) "build sanitized, beside" \
		cmake --build $(SAN_BUILD) -j $(JOBS)
endif
	@cd $(BUILD) && if ctest -N -L plain | grep -q "Total Tests: [1-9]"; then \
		$(call GAME_SPEC,.) && \
		$(call TEST_ENV,$(BUILD)) $(STAGE) "test plain" $(XVFB) ctest --output-on-failure -j $(JOBS) -L plain \
			--resource-spec-file game-slots.json; \
	else echo "== stage: test plain: no test is marked PLAIN"; fi
	@$(STAGE) "docs check" python3 scripts/check-docs.py --build $(BUILD)

san-build: deps
ifeq ($(SANITIZE)$(BESIDE),11)
	@$(STAGE) "wait for the build beside" bash scripts/beside.sh wait $(BESIDE_DIR) || \
		echo "== the build beside the checks failed: built again here"
endif
	@$(STAGE) "configure sanitized" cmake -S . -B $(SAN_BUILD) $(CMAKE_GEN) $(SAN_CONFIG)
	@$(STAGE) "build sanitized" cmake --build $(SAN_BUILD) -j $(JOBS)
	@$(CHECK_PROGRAMS) $(SAN_BUILD) -LE plain

test-asan: san-build
	@cd $(SAN_BUILD) && $(SAN_ENV) $(call TEST_ENV,$(SAN_BUILD)) $(STAGE) "test sanitized" $(XVFB) \
		ctest --output-on-failure -j $(JOBS) -LE "fuzz|plain|autotest"

test-fuzz: san-build
	@cd $(SAN_BUILD) && $(call TEST_ENV,$(SAN_BUILD)) $(STAGE) "fuzz" ctest --output-on-failure -j $(JOBS) -L fuzz --no-tests=ignore

test-start:
	@$(STAGE) --reset

TEST_STEPS := test-start test-main
ifeq ($(SANITIZE),1)
TEST_STEPS += test-asan
ifeq ($(FUZZ),1)
TEST_STEPS += test-fuzz
endif
endif

test: $(TEST_STEPS)
	@echo "== stage times (make test)"
	@$(STAGE) --summary

# What .ci/run runs: the layout and include checks first, then `make test`.
ci-checks: deps
	@$(STAGE) "format check" $(MAKE) --no-print-directory format-check
	@$(STAGE) "include directions" python3 scripts/check-includes.py

ci: test-start ci-checks $(filter-out test-start,$(TEST_STEPS))
	@echo "== stage times (make ci)"
	@$(STAGE) --summary

# Only the game and what it needs at run time (the vq_game target); `make test` builds the rest.
# DEV=1 runs it in developer mode (kvorn --developer); the shipped settings leave it off.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target vq_game
	@bash scripts/run-game.sh $(BUILD) $(if $(filter-out 0,$(DEV)),--developer)

# The campaign's mission stages (data/base/stages/campaign/) from their plans in tools/stage/gen-campaign.py.
campaign:
	python3 tools/stage/gen-campaign.py

# The pictures of the stages, menus and HUD (data/base) from tools/gen-stage-pictures.py; the test
# StagePicturesReproducible checks the committed ones are what it makes.
pictures:
	python3 tools/gen-stage-pictures.py

# The README's picture (docs/screenshot.png): a campaign stage drawn by the game from a fixed seed and
# captured by the probe program (scripts/screenshot.sh).
screenshot: configure
	cmake --build $(BUILD) -j $(JOBS) --target kvorn
	bash scripts/screenshot.sh $(BUILD) docs/screenshot.png

# The ground tile sheets (data/base/ground-tiles/) from tools/gen-ground-tiles.py.
ground-tiles:
	python3 tools/gen-ground-tiles.py

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target vq_benchmarks
	@set -e; for b in $(BUILD)/bench/*; do [ -x "$$b" ] || continue; echo "== $$b"; "$$b"; done

# The automatic player's nightly runs (tests/autoplay/nightly-autotest.sh): every shipped mission
# played with seed 1 twice (the two reports must agree bar wall times), then with seeds 2 and 3.
nightly: configure
	cmake --build $(BUILD) -j $(JOBS) --target kvorn
	$(TASKSET) sh tests/autoplay/nightly-autotest.sh $(BUILD)/kvorn

# The balance report (tests/autoplay/balance.sh): every campaign mission played by the automatic
# player with a player's means (AUTO_TESTING_HUMAN_PARITY), SEEDS seeds (default 5), three runs side
# by side; prints wins, median seconds to win, each loss's death and its cause, health lost a minute.
# MISSIONS=act1 plays act 1 alone; BALANCE_MIN_WINS=2 (in the environment) fails when a mission is won
# fewer times. A seed repeats each mission's play whatever the machine's load. Its act-1 form, seeds
# 1-3, runs in `make ci` with the plain checks (the CTest BalanceActOne, labels plain and autotest):
# it fails when a mission of act 1 is won fewer than twice, and each level has a bound on its wall
# seconds (BALANCE_LEVEL_WALL), so a stuck level cannot eat the check's ten minutes.
SEEDS    ?= 5
MISSIONS ?= campaign
balance: configure
	cmake --build $(BUILD) -j $(JOBS) --target kvorn
	sh tests/autoplay/balance.sh $(BUILD)/kvorn $(SEEDS) $(MISSIONS)

# The frame of each mission stage (the tutorial, every stage of data/base/stages/campaign/) at
# 1280x720 with --uncapped on the Vulkan software device, each with its ratio to the tutorial's
# (counter x_tutorial, goal <= 1.5). Load-sensitive: pin it, e.g. TASKSET="taskset -c 2-7".
bench-missions: configure
	cmake --build $(BUILD) -j $(JOBS) --target bench_mission_frames
	$(TASKSET) xvfb-run -a -s "-screen 0 1280x720x24" $(BUILD)/bench/bench_mission_frames

clean:
	rm -rf $(BUILD) $(SAN_BUILD) build-asan build-fuzz

# One layout for the tree (.clang-format); data/ and test fixtures are not code.
FORMAT_FILES = git ls-files -z -- '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' '*.inl' ':!:data/**' ':!:tests/fixtures/**'

format:
	@$(FORMAT_FILES) | xargs -0 -r clang-format -i

format-check:
	@$(FORMAT_FILES) | xargs -0 -r clang-format --dry-run --Werror

# The README and docs/ against the tree: their commands run (cheaply), the README's paths exist, its
# features table is the game's (scripts/check-docs.py). `make test` runs it after the plain tests.
check-docs:
	@python3 scripts/check-docs.py --build $(BUILD)

# Includes follow the dependency arrows of the architecture (scripts/check-includes.py).
check-includes:
	@python3 scripts/check-includes.py
