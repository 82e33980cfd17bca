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

# LLVM's linker links the many test programs in about half the time of the
# default one; the build works without it.
if(NOT WIN32)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld ZV_HAVE_LLD)
  if(ZV_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

if(ZV_SANITIZE)
  # The code under test at -O1 keeps every check the sanitizers make (the
  # asserts stay on: no NDEBUG) and runs the tests about twice as fast as
  # unoptimised code; the test code itself gets -Og (zv_test_settings).
  add_compile_options($<$<CONFIG:Debug>:-O1>)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Built by clang, the sanitizer tree is also the fuzz tree: the code is
    # instrumented for coverage as well, and the fuzz targets are built beside
    # the tests, which saves a third build of the whole tree.
    add_compile_options(-fsanitize=fuzzer-no-link)
    set(ZV_FUZZ_TARGETS ON)
  endif()
  # The sanitizers' tables give a test program over a million relative
  # relocations, which a position-independent executable applies at every
  # start (a third of a short test's time); CTest starts one per test.
  string(APPEND CMAKE_EXE_LINKER_FLAGS " -no-pie")
endif()

if(ZV_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ZV_FUZZ needs clang")
  endif()
  # Libraries are instrumented for coverage; each fuzz target links the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(ZV_FUZZ_TARGETS ON)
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

# Compile settings every test source shares, so that one precompiled header
# serves them all: the test code itself is compiled with -Og in the optimised
# and sanitizer builds (the code under test keeps -O2 or -O1), which halves the
# optimiser's time on the expanded assertions and costs the test run little.
if(ZV_SANITIZE)
  set(zv_test_optimise -Og)
else()
  set(zv_test_optimise $<$<CONFIG:Release,RelWithDebInfo>:-Og>)
endif()
function(zv_test_settings target)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  # No debug information in the test code: a failed assertion names its file
  # and line without it, and it is a fifth of the test code's compile time.
  target_compile_options(${target} PRIVATE ${ZV_WARNINGS} ${zv_test_optimise} -g0
                         $<$<CXX_COMPILER_ID:GNU>:-fpch-preprocess>)
  target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main)
endfunction()

# What the test programs share, made once per build tree: the test data
# library (it holds the folders of the checkout and the build, so the many
# sources that only name them compile the same in every clone and come from
# the compiler cache there) and the precompiled header of GoogleTest, GoogleMock
# and the standard headers, which every test source includes (parsing them was
# about a third of a test source's compile time). Only headers found on the
# include path are named in it, never a path of the checkout, so the header,
# and every object compiled with it, is the same in every clone; scripts/build
# sets the compiler cache's sloppiness that lets it cache such objects.
function(zv_test_support)
  if(TARGET zv_testdata)
    return()
  endif()
  add_library(zv_testdata STATIC "${CMAKE_SOURCE_DIR}/testdata/testdata.cc"
                                 "${CMAKE_BINARY_DIR}/zv_build_paths.cc")
  target_include_directories(zv_testdata PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(zv_testdata PRIVATE ${ZV_WARNINGS})
  target_compile_definitions(zv_testdata PRIVATE
    ZV_TESTDATA_DIR="${ZV_TESTDATA_DIR}"
    ZV_TESTDATA_PRESENT=${ZV_TESTDATA_PRESENT})
  target_link_libraries(zv_testdata PRIVATE GTest::gtest)
  # The owner of the precompiled header: a program of no tests, never built
  # for its own sake.
  add_executable(zv_test_pch EXCLUDE_FROM_ALL "${CMAKE_SOURCE_DIR}/testdata/test_pch.cc")
  zv_test_settings(zv_test_pch)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_precompile_headers(zv_test_pch PRIVATE <testdata/test_prelude.h>)
  endif()
endfunction()

# zv_test_paths(target NAME path ...)
# Paths of the checkout or the build tree a test program uses (a plug-in, a
# program it starts, a script of the checkout): in the target's sources each
# NAME is a macro for the path as a C string, which the test data library
# holds (testdata/build_paths.h). A path compiled into a test source itself
# would make its object differ from clone to clone, and miss the compiler cache
# in every other folder.
function(zv_test_paths target)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args name path)
    get_property(known GLOBAL PROPERTY ZV_BUILD_PATH_${name} SET)
    if(known)
      get_property(earlier GLOBAL PROPERTY ZV_BUILD_PATH_${name})
      if(NOT earlier STREQUAL path)
        message(FATAL_ERROR "build path ${name}: ${path}, but ${earlier} before")
      endif()
    else()
      set_property(GLOBAL PROPERTY ZV_BUILD_PATH_${name} "${path}")
      set_property(GLOBAL APPEND PROPERTY ZV_BUILD_PATH_NAMES ${name})
    endif()
    target_compile_definitions(${target} PRIVATE "${name}=ZV_BUILD_PATH(${name})")
  endwhile()
endfunction()

# Writes the table of the paths named with zv_test_paths into the test data
# library; called once, after every area has been added.
function(zv_write_build_paths)
  if(NOT TARGET zv_testdata)
    return()
  endif()
  get_property(names GLOBAL PROPERTY ZV_BUILD_PATH_NAMES)
  set(rows "")
  foreach(name ${names})
    get_property(path GLOBAL PROPERTY ZV_BUILD_PATH_${name})
    string(APPEND rows "    {\"${name}\", \"${path}\"},\n")
  endforeach()
  file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/zv_build_paths.cc" CONTENT
       "// Generated by cmake/zv.cmake (zv_test_paths): do not edit.\n#include \"testdata/build_paths.h\"\n\nnamespace testdata {\n\nconst BuildPathEntry kBuildPaths[] = {\n${rows}    {nullptr, nullptr}};\n\n}  // namespace testdata\n")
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
  zv_test_support()
  add_executable(${name} ${srcs})
  zv_test_settings(${name})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # clang's precompiled header records the folder it was made in, so the
    # compiler cache cannot share it, or any object made with it, between
    # clones; parsed each time, the header costs clang about a tenth more.
    target_compile_options(${name} PRIVATE -include testdata/test_prelude.h)
  else()
    target_precompile_headers(${name} REUSE_FROM zv_test_pch)
  endif()
  zv_test_paths(${name} ZV_SOURCE_DIR "${CMAKE_SOURCE_DIR}" ZV_BINARY_DIR "${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zv_testdata)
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

# zv_unity(target [BATCH n] [SKIP file...])
# Compiles the target's sources of the checkout in batches of n (8 by
# default), each batch one generated source that includes them. Sources that
# use the JSON library pay most of their time for the same header and the same
# template code (parsing and writing JSON): a batch pays it once, a third of
# the time of its sources one by one. The batches include the sources by their
# path from the checkout's root, so they compile the same in every clone (and
# come from the compiler cache there), which CMake's own unity builds do not
# (they name absolute paths). Names at file scope (in unnamed namespaces too)
# must then differ between the sources of a batch; a source whose names clash
# with another's is listed under SKIP and compiled on its own.
function(zv_unity target)
  cmake_parse_arguments(ARG "" "BATCH" "SKIP" ${ARGN})
  if(NOT TARGET ${target})
    return()
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH 8)
  endif()
  get_target_property(srcs ${target} SOURCES)
  get_target_property(src_dir ${target} SOURCE_DIR)
  set(kept "")
  set(batched "")
  foreach(src ${srcs})
    get_filename_component(path "${src}" ABSOLUTE BASE_DIR "${src_dir}")
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${path}")
    get_filename_component(name "${src}" NAME)
    if(rel MATCHES "^\\.\\./" OR NOT rel MATCHES "\\.cc$" OR name IN_LIST ARG_SKIP)
      list(APPEND kept "${src}")
    else()
      list(APPEND batched "${rel}")
    endif()
  endforeach()
  list(SORT batched)
  set(index 0)
  set(count 0)
  set(content "")
  list(LENGTH batched total)
  set(seen 0)
  foreach(rel ${batched})
    string(APPEND content "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    math(EXPR seen "${seen} + 1")
    if(count EQUAL ARG_BATCH OR seen EQUAL total)
      set(unity "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity/batch_${index}.cc")
      file(CONFIGURE OUTPUT "${unity}" CONTENT "// Generated by zv_unity (cmake/zv.cmake): do not edit.\n${content}")
      list(APPEND kept "${unity}")
      math(EXPR index "${index} + 1")
      set(count 0)
      set(content "")
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${kept})
endfunction()
