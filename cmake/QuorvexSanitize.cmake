# AddressSanitizer and UndefinedBehaviorSanitizer for the small targets that
# read outside input: the fuzz targets' replays and the tests of hostile
# replies. Only the sources a target lists are built with them; the rest of
# the program comes from the ordinary libraries, so the build stays quick.
#
# quorvex_sanitize(<target>)  adds the flags when the compiler has them (not
#                             in a ThreadSanitizer build).
# quorvex_add_fuzz_target(<name> ENTRY file [SOURCES ...] [LIBS ...] [INCLUDES ...])
#   The entry point (LLVMFuzzerTestOneInput) with its sources, as a test that
#   replays tests/fuzz/corpus/<name> under the sanitizers in every build
#   (test names "fuzz.<name>.*"). With -DQUORVEX_FUZZ=ON under clang the same
#   entry also builds as a libFuzzer program, quorvex_<name>_fuzz, and a short
#   run joins the suite.
option(QUORVEX_FUZZ "Also build the fuzz targets as libFuzzer programs (clang only)" OFF)

include(CheckCXXSourceCompiles)
if(NOT DEFINED QUORVEX_HAVE_SANITIZERS)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=address,undefined")
  set(CMAKE_REQUIRED_LINK_OPTIONS "-fsanitize=address,undefined")
  check_cxx_source_compiles("int main() { return 0; }" QUORVEX_HAVE_SANITIZERS)
  unset(CMAKE_REQUIRED_FLAGS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
endif()

set(QUORVEX_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# A fault ends the program with its report; leaks count too.
set(QUORVEX_SANITIZER_ENV
  "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

function(quorvex_sanitize target)
  if(QUORVEX_HAVE_SANITIZERS AND NOT QUORVEX_TSAN)
    # -g1: reports name their lines, at little cost.
    target_compile_options(${target} PRIVATE ${QUORVEX_SANITIZER_FLAGS} -g1)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

function(quorvex_add_fuzz_target name)
  cmake_parse_arguments(F "" "ENTRY" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set(test fuzz_${name}_replay)
  quorvex_add_test(${test} SOURCES ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_replay.cpp ${F_ENTRY} ${F_SOURCES}
                   LIBS ${F_LIBS} ENV ${QUORVEX_SANITIZER_ENV} PREFIX fuzz.${name}.)
  target_compile_definitions(${test} PRIVATE QUORVEX_FUZZ_CORPUS="${corpus}")
  target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR}/src ${F_INCLUDES})
  quorvex_sanitize(${test})

  if(QUORVEX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(fuzzer quorvex_${name}_fuzz)
    add_executable(${fuzzer} ${F_ENTRY} ${F_SOURCES})
    target_include_directories(${fuzzer} PRIVATE ${CMAKE_SOURCE_DIR}/src ${F_INCLUDES})
    target_compile_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${fuzzer} PRIVATE ${F_LIBS} quorvex_warnings)
    # New inputs go to the first folder, in the build tree; the seeds stay as they are.
    set(found ${CMAKE_BINARY_DIR}/fuzz-found/${name})
    file(MAKE_DIRECTORY ${found})
    add_test(NAME fuzz.${name}.libfuzzer_smoke
             COMMAND ${fuzzer} -max_total_time=20 -seed=1 -max_len=65536 -rss_limit_mb=2048 ${found} ${corpus})
    set_tests_properties(fuzz.${name}.libfuzzer_smoke PROPERTIES LABELS fuzz TIMEOUT 120)
  endif()
endfunction()
