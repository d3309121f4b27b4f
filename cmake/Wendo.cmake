# Shared build settings for the project's own targets.

# GCC's `undefined` leaves out float-cast-overflow (a float out of its integer's range, or NaN),
# which clang's and the fuzzers' include: named, so both compilers catch it.
if(WENDO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
endif()
if(WENDO_TSAN)
  if(WENDO_SANITIZE)
    message(FATAL_ERROR "WENDO_TSAN and WENDO_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Warnings are errors in our own code only; third-party headers come in as SYSTEM. The project's
# presets (and so CI) turn WENDO_WERROR on; a plain configure leaves it off, because other compilers
# and optimisation levels raise false positives (GCC 12 at -O3) that must not stop a build.
function(wendo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow)
  # `#pragma omp simd` asks for a vectorised loop; clang declines some of ours under its own cost
  # model (always once sanitizers instrument them) and reports each as a failed pass. The loops stay
  # correct scalar code, so a declined hint is not an error.
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE -Wno-pass-failed)
  endif()
  if(WENDO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(WENDO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "WENDO_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage feedback from all of our code; only the fuzz drivers link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# wendo_fuzz_target(name ENTRY file [DEPS ...] [INPUTS args...] [INPUT_TARGETS ...] [DICT file]) : a
# fuzz target whose ENTRY defines LLVMFuzzerTestOneInput. Its data folder `<name>/` next to ENTRY holds
# corpus/ (committed seeds, grown by `make fuzz`) and regressions/ (committed findings).
# `<name>_replay` is always built and registered with CTest (label fuzz-regressions): it runs the
# target's regressions/ and corpus/ plus INPUTS (files, folders, `--only EXT FOLDER`), which
# INPUT_TARGETS build; libFuzzer takes the same INPUTS as seeds. With WENDO_FUZZ, `<name>_fuzz` is the
# libFuzzer driver and `<build>/fuzz/<name>.target` describes the target to cmake/fuzz/run_targets.sh
# (data folder, dictionary, inputs, what to build); DICT defaults to the data folder's *.dict.
function(wendo_fuzz_target name)
  cmake_parse_arguments(ARG "" "ENTRY;DICT" "DEPS;INPUTS;INPUT_TARGETS" ${ARGN})
  wendo_refuse_unparsed(wendo_fuzz_target)
  add_executable(${name}_replay ${PROJECT_SOURCE_DIR}/cmake/fuzz/replay_main.cpp ${ARG_ENTRY})
  wendo_warnings(${name}_replay)
  target_link_libraries(${name}_replay PRIVATE ${ARG_DEPS})
  if(ARG_INPUT_TARGETS)
    add_dependencies(${name}_replay ${ARG_INPUT_TARGETS})
  endif()
  set(data ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  add_test(NAME ${name}_fuzz_regressions
    COMMAND ${name}_replay ${data}/regressions ${data}/corpus ${ARG_INPUTS})
  set_tests_properties(${name}_fuzz_regressions PROPERTIES LABELS fuzz-regressions)
  if(WENDO_FUZZ)
    add_executable(${name}_fuzz ${ARG_ENTRY})
    wendo_warnings(${name}_fuzz)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name}_fuzz PRIVATE ${ARG_DEPS})
    set_target_properties(${name}_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    set(dict "${ARG_DICT}")
    if(NOT dict)
      file(GLOB dict "${data}/*.dict")
    endif()
    if(dict)
      get_filename_component(dict "${dict}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    list(JOIN ARG_INPUTS " " inputs)
    list(JOIN ARG_INPUT_TARGETS " " input_targets)
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.target
      "target_data='${data}'\ntarget_dict='${dict}'\ntarget_inputs='${inputs}'\n"
      "target_build='${name}_fuzz ${input_targets}'\n")
  endif()
endfunction()

# wendo_library(name SOURCES... [DEPS ...]) : a static library of our own with warnings on.
function(wendo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  wendo_warnings(${name})
  if(ARG_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
  endif()
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# wendo_refuse_unparsed(function) : stops the configure when a call to `function` passed arguments
# its cmake_parse_arguments did not take (a misspelt keyword would otherwise be dropped silently).
macro(wendo_refuse_unparsed function)
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${function}: unknown arguments: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
endmacro()

# wendo_test(name SOURCES... [DEPS ...] [LABELS ...] [RUN_SERIAL]) : a GoogleTest executable registered
# with CTest, each of its tests labelled `unit` or with every one of LABELS. RUN_SERIAL keeps its tests
# from running beside any other test (for those that measure or need the whole machine). Without
# GoogleTest the target still exists (callers add definitions and dependencies to it) but is left out
# of the build and of CTest.
function(wendo_test name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "" "SOURCES;DEPS;LABELS" ${ARGN})
  wendo_refuse_unparsed(wendo_test)
  if(NOT GTest_FOUND)
    add_executable(${name} EXCLUDE_FROM_ALL ${ARG_SOURCES})
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  wendo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} wendo_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/testing)
  set(labels unit)
  if(ARG_LABELS)
    set(labels ${ARG_LABELS})
  endif()
  foreach(label IN LISTS labels)
    if(NOT label MATCHES "^[A-Za-z0-9_-]+$")
      message(FATAL_ERROR "wendo_test(${name}): label '${label}' must be letters, digits, '_' or '-'")
    endif()
  endforeach()
  # gtest_discover_tests hands PROPERTIES through a generated script that splits lists again, so only
  # the first of several labels would survive. The labels (and RUN_SERIAL) are set instead by a script
  # of our own that CTest includes after the discovered tests, over the list of their names.
  set(serial "")
  if(ARG_RUN_SERIAL)
    set(serial " RUN_SERIAL TRUE")
  endif()
  # NO_PRETTY_VALUES: a case is named by its suite's name generator, never by its printed value.
  gtest_discover_tests(${name} TEST_LIST ${name}_TESTS NO_PRETTY_VALUES TRUE DISCOVERY_TIMEOUT 60)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${script}
    "foreach(test IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${test}\" PROPERTIES LABELS \"${labels}\"${serial})\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# wendo_benchmark(name SOURCES... [DEPS ...]) : a Google Benchmark executable in <build>/bench,
# where `make bench` finds every *_bench and runs it.
function(wendo_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT WENDO_BENCHMARKS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  wendo_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
