# Small helpers every folder uses. Each is a no-op in the build modes that do not want it,
# so folders call them unconditionally.

# vq_sanitizer_support(<target> [<library file names>...] [KEEP_MAPPED <library file names>...])
# The leak-check suppressions of system libraries (tests/support/SanitizerTestSupport.cpp), in every
# test program, fuzzer and the game program; a program may name more libraries of its own, and
# libraries to keep loaded until the leak check (a Vulkan driver unloaded with its instance).
function(vq_sanitizer_support target)
  cmake_parse_arguments(S "" "" "KEEP_MAPPED" ${ARGN})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/SanitizerTestSupport.cpp)
  if(S_UNPARSED_ARGUMENTS)
    string(REPLACE ";" "," libraries "${S_UNPARSED_ARGUMENTS}")
    target_compile_definitions(${target} PRIVATE VQ_LEAK_SUPPRESSED_LIBRARIES="${libraries}")
  endif()
  if(S_KEEP_MAPPED)
    string(REPLACE ";" "," libraries "${S_KEEP_MAPPED}")
    target_compile_definitions(${target} PRIVATE VQ_LEAK_KEEP_MAPPED="${libraries}")
  endif()
endfunction()

# vq_test_objects_uncovered(<target>)
# A test program's own objects are linked into no fuzz target: libFuzzer's coverage counters
# (VQ_FUZZ) would only cost their compile time. The libraries they test keep them.
function(vq_test_objects_uncovered target)
  if(VQ_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=fuzzer-no-link)
  endif()
endfunction()

# vq_test_objects_unoptimized(<target>)
# A test program's own code (its cases, fixtures and test support) is compiled without optimization:
# it is straight calls into the libraries it tests, which stay optimized, and the optimizer spent
# more time on GoogleTest's expanded assertions than on any other code of the build (a test file
# compiles about four times faster).
function(vq_test_objects_unoptimized target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# vq_test_pch(): the object library whose precompiled header every test program of a clang build
# reuses, made on the first call.
function(vq_test_pch)
  if(TARGET vq_test_pch)
    return()
  endif()
  add_library(vq_test_pch OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestPrecompiledHeader.cpp)
  target_link_libraries(vq_test_pch PRIVATE GTest::gtest GTest::gmock)
  # Compiled as the programs' own objects are (position-independent executable code): the compiler
  # takes a precompiled header only with the same code model.
  set_target_properties(vq_test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(vq_test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  target_precompile_headers(vq_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  vq_test_objects_uncovered(vq_test_pch)
  vq_test_objects_unoptimized(vq_test_pch)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Without a time stamp in it, clang's precompiled header can be cached by ccache.
    target_compile_options(vq_test_pch PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

# vq_add_gtest(<target> [PLAIN] SOURCES <files...> LIBS <libs...> [DATA_DIR <dir>]
#              [LEAK_SUPPRESSIONS <library file names>...])
# One GoogleTest executable, its cases discovered into CTest. DATA_DIR becomes the
# compile definition VQ_TEST_DATA_DIR for fixtures under tests/fixtures. LEAK_SUPPRESSIONS names
# system libraries whose own leaks this program's leak check ignores (vq_sanitizer_support).
# `make test` runs tests in the sanitized build only; PLAIN marks a test too slow under
# sanitizers: it is left out of sanitized builds and `make test` runs it in the plain build.
# With VQ_TEST_SHARDS N > 0 a program's cases run as N CTest tests instead of one each.
function(vq_add_gtest target)
  cmake_parse_arguments(A "PLAIN" "DATA_DIR" "SOURCES;LIBS;LEAK_SUPPRESSIONS" ${ARGN})
  if(NOT VQ_TESTS OR (A_PLAIN AND VQ_SANITIZE))
    return()
  endif()
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  vq_sanitizer_support(${target} ${A_LEAK_SUPPRESSIONS})
  vq_test_objects_uncovered(${target})
  vq_test_objects_unoptimized(${target})
  # libstdc++'s regex matcher recurses once a character: unoptimized, and under the sanitizers, its
  # frames overflow the stack on a stage file's text. The test files that use it keep the optimizer
  # (and so compile alone, without the programs' unoptimized precompiled header).
  foreach(source IN LISTS A_SOURCES)
    get_filename_component(path "${source}" ABSOLUTE)
    file(STRINGS "${path}" uses_regex REGEX "^#include <regex>" LIMIT_COUNT 1)
    if(uses_regex)
      set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS -O1 SKIP_PRECOMPILE_HEADERS ON
                                                       SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # GCC takes the sources a unity batch includes for headers, and a test fixture in an anonymous
  # namespace then trips -Wsubobject-linkage; the GCC build compiles few test programs anyway.
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
  endif()
  if(A_DATA_DIR)
    target_compile_definitions(${target} PRIVATE VQ_TEST_DATA_DIR="${A_DATA_DIR}")
  endif()
  target_compile_definitions(${target} PRIVATE VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # GoogleTest's headers are most of a test file's compile time. With clang they are parsed once for
  # the whole build (vq_test_pch), with the flags and definitions every test program shares: a
  # program's own definitions come on top, which clang allows. GCC refuses a header made without a
  # definition the program has (SDL's _REENTRANT), so there each program makes its own.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    vq_test_pch()
    target_precompile_headers(${target} REUSE_FROM vq_test_pch)
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  else()
    target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  endif()
  # OpenAL Soft picks its driver from the environment: tests mix on the null driver, without a card.
  if(VQ_TEST_SHARDS GREATER 0 AND NOT A_PLAIN)
    # A sanitized process takes about half a CPU-second to start and to end its leak check: run as
    # one process a case, the cases paid that thousands of times. A shard runs its share of the
    # program's cases in one process (GoogleTest's sharding); a failure names its case in the output.
    math(EXPR last "${VQ_TEST_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${target}_shard_${i} COMMAND ${target})
      set_tests_properties(${target}_shard_${i} PROPERTIES TIMEOUT 1800 ENVIRONMENT
                           "ALSOFT_DRIVERS=null;GTEST_TOTAL_SHARDS=${VQ_TEST_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VQ_SANITIZED_TESTS ${target})
  elseif(A_PLAIN)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT ALSOFT_DRIVERS=null
                         LABELS plain)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ENVIRONMENT ALSOFT_DRIVERS=null)
    set_property(GLOBAL APPEND PROPERTY VQ_SANITIZED_TESTS ${target})
  endif()
endfunction()

# vq_game_checks(<test names>...)
# Tests that play the game in an X server of their own, as a person would (keys, clicks, window
# dumps), run in the plain build (label plain; `make test`'s sanitized stage leaves them out) and
# take one slot of the resource "game": `make test` hands ctest a spec file with a few of them (the
# Makefile's GAME_SLOTS). The game draws on the CPU; built with sanitizers and next to seven more of
# it, its frames grew so long that a key pressed for a moment fell between two of them. The
# sanitized game still runs in the test programs that start it (tests/startup, tests/audio).
# Names not defined here (a tool missing) are passed over.
function(vq_game_checks)
  foreach(t IN LISTS ARGN)
    if(TEST ${t})
      set_property(TEST ${t} APPEND PROPERTY LABELS plain)
      set_tests_properties(${t} PROPERTIES RESOURCE_GROUPS "game:1")
      # The game steps with --fixed-step: a loaded machine plays it slower, never differently, so
      # a check gets 10 minutes before it counts as hung.
      get_test_property(${t} TIMEOUT limit)
      if(NOT limit OR limit LESS 600)
        set_tests_properties(${t} PROPERTIES TIMEOUT 600)
      endif()
    endif()
  endforeach()
endfunction()

# vq_generated_sources(<files...>)
# Generated sources (bison parsers) keep their warnings as warnings under VQ_WERROR.
function(vq_generated_sources)
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS -Wno-error)
endfunction()

# vq_add_fuzzer(<name> SOURCES <files...> LIBS <libs...> [SECONDS n] [CORPUS <dir>])
# A libFuzzer target (VQ_FIXTURE_DATA_DIR defined), built only with -DVQ_FUZZ=ON (clang), from the
# same sanitized objects as the tests. It becomes a CTest test labelled "fuzz" with bounded memory and per-input time (30 s: a
# whole stage stepped 300 times under the sanitizers takes seconds, more on a loaded machine, and
# a hang still ends the run). Its run time in CTest is VQ_FUZZ_SECONDS, less when
# VQ_FUZZ_TOTAL_SECONDS shared among all targets gives less; SECONDS, if given, can only shorten it. Longer runs are made by hand: <name> -max_total_time=N <dirs>.
add_custom_target(vq_fuzzers)

# The data the fuzz targets and benchmarks start their worlds on: the tree's data/ with
# tests/fixtures/data/ (the test stages, the stage tool's stand-in actors, the renderer gallery, the
# render arena and the other render stages) laid over it, as links (tests/support/fixture-data.sh).
# Its folder is VQ_FIXTURE_DATA_DIR, made again when a file or folder of either tree comes, goes or
# changes (the folders' times tell of entries added).
set(VQ_FIXTURE_DATA_DIR "${CMAKE_BINARY_DIR}/fixture-data")
file(GLOB_RECURSE VQ_FIXTURE_DATA_INPUTS CONFIGURE_DEPENDS LIST_DIRECTORIES true
     "${CMAKE_SOURCE_DIR}/data/*" "${CMAKE_SOURCE_DIR}/tests/fixtures/data/*")
add_custom_command(OUTPUT "${VQ_FIXTURE_DATA_DIR}.stamp"
                   COMMAND ${CMAKE_COMMAND} -E rm -rf "${VQ_FIXTURE_DATA_DIR}"
                   COMMAND sh "${CMAKE_SOURCE_DIR}/tests/support/fixture-data.sh" "${VQ_FIXTURE_DATA_DIR}"
                   COMMAND ${CMAKE_COMMAND} -E touch "${VQ_FIXTURE_DATA_DIR}.stamp"
                   DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/fixture-data.sh" "${CMAKE_SOURCE_DIR}/data"
                           "${CMAKE_SOURCE_DIR}/tests/fixtures/data" ${VQ_FIXTURE_DATA_INPUTS}
                   VERBATIM)
add_custom_target(vq_fixture_data DEPENDS "${VQ_FIXTURE_DATA_DIR}.stamp")

function(vq_add_fuzzer name)
  if(NOT VQ_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "SECONDS;CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} Threads::Threads)
  vq_sanitizer_support(${name})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE VQ_FIXTURE_DATA_DIR="${VQ_FIXTURE_DATA_DIR}")
  add_dependencies(${name} vq_fixture_data)
  add_dependencies(vq_fuzzers ${name})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  file(MAKE_DIRECTORY "${work}")
  set(dirs "${work}")
  if(A_CORPUS)
    list(APPEND dirs "${A_CORPUS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY VQ_FUZZERS ${name})
  set_property(GLOBAL PROPERTY VQ_FUZZER_${name}_DIRS "${dirs}")
  set_property(GLOBAL PROPERTY VQ_FUZZER_${name}_SECONDS "${A_SECONDS}")
endfunction()

# One CTest test per fuzz target, each given min(VQ_FUZZ_SECONDS, SECONDS, VQ_FUZZ_TOTAL_SECONDS / count),
# at least one second.
function(vq_add_fuzz_tests)
  get_property(fuzzers GLOBAL PROPERTY VQ_FUZZERS)
  list(LENGTH fuzzers count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR share "${VQ_FUZZ_TOTAL_SECONDS} / ${count}")
  set(each ${VQ_FUZZ_SECONDS})
  if(share LESS each)
    set(each ${share})
  endif()
  foreach(name IN LISTS fuzzers)
    get_property(dirs GLOBAL PROPERTY VQ_FUZZER_${name}_DIRS)
    get_property(own GLOBAL PROPERTY VQ_FUZZER_${name}_SECONDS)
    set(seconds ${each})
    if(own AND own LESS seconds)
      set(seconds ${own})
    endif()
    if(seconds LESS 1)
      set(seconds 1)
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                     $<TARGET_FILE:${name}> -max_total_time=${seconds} -timeout=30 -rss_limit_mb=2048
                     -max_len=65536 -print_final_stats=1 ${dirs})
    set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  endforeach()
  message(STATUS "Fuzz targets: ${count}, ${each} s each in CTest (VQ_FUZZ_SECONDS ${VQ_FUZZ_SECONDS}, "
                 "VQ_FUZZ_TOTAL_SECONDS ${VQ_FUZZ_TOTAL_SECONDS})")
endfunction()

# vq_add_bench(<target> SOURCES <files...> LIBS <libs...>)
# A Google Benchmark executable (VQ_FIXTURE_DATA_DIR defined); `make bench` runs every one of them.
add_custom_target(vq_benchmarks)
function(vq_add_bench target)
  if(NOT VQ_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VQ_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                               VQ_FIXTURE_DATA_DIR="${VQ_FIXTURE_DATA_DIR}")
  add_dependencies(${target} vq_fixture_data)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  add_dependencies(vq_benchmarks ${target})
endfunction()

# Every executable of the tree except the tests that `make test` runs sanitized: the game, the tools,
# the benchmarks and the PLAIN tests. `make test` builds this in the plain build.
function(vq_collect_plain dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(sanitized GLOBAL PROPERTY VQ_SANITIZED_TESTS)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" AND NOT t IN_LIST sanitized)
      add_dependencies(vq_plain ${t})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vq_collect_plain("${sub}")
  endforeach()
endfunction()

# The sources of cmake/UnityExcluded.cmake leave the unity batches of every folder's targets.
function(vq_unity_exclude dir)
  include(${CMAKE_SOURCE_DIR}/cmake/UnityExcluded.cmake)
  list(TRANSFORM VQ_UNITY_EXCLUDED PREPEND "${CMAKE_SOURCE_DIR}/")
  set_source_files_properties(${VQ_UNITY_EXCLUDED} DIRECTORY "${dir}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    vq_unity_exclude("${sub}")
  endforeach()
endfunction()

# Called once at the end of the top CMakeLists.txt, when every target is known.
function(vq_finish)
  if(VQ_UNITY)
    vq_unity_exclude("${CMAKE_SOURCE_DIR}")
  endif()
  # The game and what it needs at run time, without tests, tools or benchmarks: `make run` builds
  # this. A target the game needs when it runs (generated data, a helper program) joins it with
  # add_dependencies(vq_game <target>).
  add_custom_target(vq_game)
  add_dependencies(vq_game kvorn)
  add_custom_target(vq_plain)
  vq_collect_plain("${CMAKE_SOURCE_DIR}")
  vq_add_fuzz_tests()
  vq_test_tools()
endfunction()

# test-tools/python3: a link to the interpreter behind `python3`, which `make test` puts first in the
# tests' PATH. A version manager's `python3` is a shell script that looks the version up on every
# call (most of a CPU-second each on a small machine), and the checks call Python a few hundred times.
function(vq_test_tools)
  set(bin "${CMAKE_BINARY_DIR}/test-tools")
  file(MAKE_DIRECTORY "${bin}")
  execute_process(COMMAND python3 -c "import sys; print(sys.executable)" OUTPUT_VARIABLE python
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND IS_ABSOLUTE "${python}" AND EXISTS "${python}")
    file(CREATE_LINK "${python}" "${bin}/python3" SYMBOLIC)
  else()
    file(REMOVE "${bin}/python3")
  endif()
endfunction()
