# Shared build settings and helpers for every area of the tree.

set(ZV_WARNINGS -Wall -Wextra)

# Debug information: the tests and the sanitizers' stack traces need only file
# and line, and full information (types, variables) makes every compile and
# link of the tree dearer. ZV_DEBUG_INFO=full restores it for a debugger.
set(ZV_DEBUG_INFO lines CACHE STRING "Debug information of the builds that carry it: lines or full")
set_property(CACHE ZV_DEBUG_INFO PROPERTY STRINGS lines full)
if(ZV_DEBUG_INFO STREQUAL "lines")
  foreach(lang C CXX)
    foreach(config DEBUG RELWITHDEBINFO)
      string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
    endforeach()
  endforeach()
elseif(NOT ZV_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "ZV_DEBUG_INFO must be lines or full, not ${ZV_DEBUG_INFO}")
endif()

if(ZV_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(ZV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZV_FUZZ needs clang")
  endif()
  # Libraries are instrumented for coverage; each fuzz target links the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Sources of an area: every .cc of its folder, minus the implementations of the other platform.
function(zv_area_sources out dir)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cc" "${dir}/*.c")
  if(WIN32)
    list(FILTER srcs EXCLUDE REGEX "_posix\\.cc$")
  else()
    list(FILTER srcs EXCLUDE REGEX "_win32\\.cc$")
  endif()
  # Program entries (main.cc, main_win32.cc) belong to their program, not the library.
  list(FILTER srcs EXCLUDE REGEX "/main(_[a-z0-9]+)?\\.cc$")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# zv_add_library(name [DIR dir] [LIBS ...] [PUBLIC_LIBS ...])
# One static library per folder, includes written from the repository root.
function(zv_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;PUBLIC_LIBS;SOURCES" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
  zv_area_sources(srcs "${ARG_DIR}")
  add_library(${name} STATIC ${srcs} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${ZV_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_LIBS})
endfunction()

# zv_add_tests(name [DIR dir] LIBS ...)
# One test binary per area from every .cc in its tests/ folder, discovered into CTest.
# The Windows build has none: GoogleTest needs std::mutex, which the win32
# thread model lacks; its tests are scripts run under Wine (zv_windows.cmake).
function(zv_add_tests name)
  if(NOT ZV_BUILD_TESTS OR ZV_FUZZ OR WIN32)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR;EXCLUDE" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR "${CMAKE_CURRENT_SOURCE_DIR}/tests")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${ARG_DIR}/*.cc")
  if(ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(${name} PRIVATE ${ZV_WARNINGS})
  target_compile_definitions(${name} PRIVATE
    ZV_TESTDATA_DIR="${ZV_TESTDATA_DIR}"
    ZV_TESTDATA_PRESENT=${ZV_TESTDATA_PRESENT}
    ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ZV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The folders of the checkout and the build reach the tests through one small
  # library, so the many sources that only name them compile the same in
  # every clone (and come from the compiler cache there).
  if(NOT TARGET zv_testdata)
    add_library(zv_testdata STATIC "${CMAKE_SOURCE_DIR}/testdata/testdata.cc")
    target_include_directories(zv_testdata PRIVATE "${CMAKE_SOURCE_DIR}")
    target_compile_options(zv_testdata PRIVATE ${ZV_WARNINGS})
    target_compile_definitions(zv_testdata PRIVATE
      ZV_TESTDATA_DIR="${ZV_TESTDATA_DIR}"
      ZV_TESTDATA_PRESENT=${ZV_TESTDATA_PRESENT}
      ZV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(zv_testdata PRIVATE GTest::gtest)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zv_testdata GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${name}")
endfunction()

# zv_hosts_plugin(target)
# A program that loads libpagewright.so. The platform layer stands in for the
# system's libraries, which a real process has once and shares with every
# plug-in it loads: the program carries the whole platform library and
# exports it, and the plug-in, which does not link it, binds to that one copy
# (one desktop of windows and timers, one set of resource counters).
function(zv_hosts_plugin target)
  set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" "$<TARGET_FILE:platform>" "LINKER:--no-whole-archive")
  add_dependencies(${target} platform)
endfunction()
