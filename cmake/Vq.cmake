# Small helpers every folder uses. Each is a no-op in the build modes that do not want it,
# so folders call them unconditionally.

# Leak-check suppressions shared by every test program, fuzzer and the game program.
add_library(vq_sanitizer_support OBJECT ${CMAKE_SOURCE_DIR}/tests/support/SanitizerTestSupport.cpp)

# vq_add_gtest(<target> SOURCES <files...> LIBS <libs...> [DATA_DIR <dir>])
# One GoogleTest executable, its cases discovered into CTest. DATA_DIR becomes the
# compile definition VQ_TEST_DATA_DIR for fixtures under tests/fixtures.
function(vq_add_gtest target)
  if(NOT VQ_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DATA_DIR" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} vq_sanitizer_support GTest::gtest GTest::gtest_main GTest::gmock
                                          Threads::Threads)
  if(A_DATA_DIR)
    target_compile_definitions(${target} PRIVATE VQ_TEST_DATA_DIR="${A_DATA_DIR}")
  endif()
  target_compile_definitions(${target} PRIVATE VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# vq_add_fuzzer(<name> SOURCES <files...> LIBS <libs...> [SECONDS n] [CORPUS <dir>])
# A libFuzzer target, built only with -DVQ_FUZZ=ON (clang). It becomes a CTest test labelled
# "fuzz" that runs for SECONDS (default 20) with bounded memory and per-input time.
add_custom_target(vq_fuzzers)
function(vq_add_fuzzer name)
  if(NOT VQ_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "SECONDS;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SECONDS)
    set(A_SECONDS 20)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vq_sanitizer_support Threads::Threads)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(vq_fuzzers ${name})
  set(work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
  set(dirs "${work}")
  if(A_CORPUS)
    list(APPEND dirs "${A_CORPUS}")
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=1
                   $<TARGET_FILE:${name}> -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=2048
                   -max_len=65536 -print_final_stats=1 ${dirs})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 600)
  file(MAKE_DIRECTORY "${work}")
endfunction()

# vq_add_bench(<target> SOURCES <files...> LIBS <libs...>)
# A Google Benchmark executable; `make bench` runs every one of them.
add_custom_target(vq_benchmarks)
function(vq_add_bench target)
  if(NOT VQ_BENCH)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE VQ_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VQ_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  add_dependencies(vq_benchmarks ${target})
endfunction()
