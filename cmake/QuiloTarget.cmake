# Flags for our own targets. Third-party code keeps its own.
function(quilo_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra
    # Deterministic math: every machine of a match must step the same
    # floats bit for bit, so no contraction into fused multiply-adds and
    # no fast-math reassociation anywhere.
    -ffp-contract=off -fno-fast-math)
  if(QUILO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(QUILO_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

# quilo_library(name SOURCES ... LINKS ...)
function(quilo_library name)
  cmake_parse_arguments(Q "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${Q_SOURCES})
  quilo_flags(${name})
  if(Q_LINKS)
    target_link_libraries(${name} PUBLIC ${Q_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILO_LIBRARIES ${name})
endfunction()

# quilo_test(name SOURCES ... LINKS ...): one GoogleTest program, its cases registered with CTest.
function(quilo_test name)
  cmake_parse_arguments(Q "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  quilo_flags(${name})
  target_link_libraries(${name} PRIVATE ${Q_LINKS} GTest::gtest GTest::gtest_main GTest::gmock)
  include(GoogleTest)
  # The game refuses a display-less driver it was not asked for by name:
  # the tests ask for SDL's offscreen one.
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen")
endfunction()

# quilo_fuzz(name SOURCES ... LINKS ...): one libFuzzer target under
# AddressSanitizer and UBSan. Only in a QUILO_FUZZ build with clang; the
# sources of the reader it aims at are compiled into it, so the fuzzer sees
# their branches.
function(quilo_fuzz name)
  if(NOT (QUILO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    return()
  endif()
  cmake_parse_arguments(Q "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${Q_SOURCES})
  quilo_flags(${name})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${Q_LINKS})
endfunction()
