# One warning list for all of our own targets.
set(MOSVIK_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(MOSVIK_WERROR)
  list(APPEND MOSVIK_WARNINGS -Werror)
endif()

# One sanitizer list, for compiling and for linking: the sanitizer build (MOSVIK_SANITIZE) and the
# fuzz targets both use it. Undefined behaviour stops the program like a memory error does.
set(MOSVIK_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

# How long a test may run before CTest stops it, given as the plain build's budget in seconds:
# instrumented code runs several times slower, so the sanitizer build gives every test five times as
# long.
if(MOSVIK_SANITIZE)
  set(MOSVIK_TIMEOUT_FACTOR 5)
else()
  set(MOSVIK_TIMEOUT_FACTOR 1)
endif()
function(mosvik_timeout out seconds)
  math(EXPR scaled "${seconds} * ${MOSVIK_TIMEOUT_FACTOR}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()
function(mosvik_test_timeout test seconds)
  mosvik_timeout(scaled ${seconds})
  set_tests_properties(${test} PROPERTIES TIMEOUT ${scaled})
endfunction()

# Adds a library of ours with the project's warnings.
function(mosvik_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# Adds a GoogleTest program and registers its tests with CTest.
# GUI tests pass GUI so they run on the offscreen platform with a timeout, in English (the texts they
# compare) whatever the language of the desktop that runs them.
function(mosvik_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR})
  include(GoogleTest)
  mosvik_timeout(timeout 120)
  if(ARG_GUI)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANGUAGE=en" TIMEOUT ${timeout})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout})
  endif()
endfunction()

# Adds a Google Benchmark program.
function(mosvik_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${MOSVIK_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
