# The Windows build (cmake/mingw-w64-x86_64.cmake): settings of its images and
# its test stage, which runs under Wine with the CTest label "windows".
#
# An area adds a Windows image in its CMakeLists.txt, under if(WIN32):
#   add_library(x SHARED ... x.def x.rc)        # or add_executable(x WIN32 ...)
#   zv_windows_image(x PRODUCT "..." DESCRIPTION "...")
#   zv_windows_image_test(x EXPORTS ...)        # EXPORTS for a DLL
#   zv_wine_test(x.wine COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/x_wine.sh $<TARGET_FILE:x>)
# and joins the Windows area list in the top-level CMakeLists.txt. Test
# scripts source scripts/wine/lib.sh. ZV_MINGW_WIDL names the IDL compiler.

enable_language(RC)

# Declare no newer Windows than the images admit, so a call missing from it
# fails to compile instead of failing to load.
add_compile_definitions(_WIN32_WINNT=0x0502 WINVER=0x0502)

set(ZV_WINDOWS_SUBSYSTEM_VERSION 5.02)
set(ZV_WINE_PREFIX "${CMAKE_BINARY_DIR}/wine-prefix")
set(ZV_WINE_ENVIRONMENT
    "WINEPREFIX=${ZV_WINE_PREFIX}"
    "WINEDEBUG=-all"
    "WINEDLLOVERRIDES=mscoree,mshtml="
    "ZV_OBJDUMP=${ZV_MINGW_OBJDUMP}")
set(ZV_WINE_SCRIPTS "${CMAKE_SOURCE_DIR}/scripts/wine")

# The kind of a Windows image: gui (an executable added with WIN32), console
# (any other executable) or dll.
function(zv_windows_kind target out)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    set(${out} dll PARENT_SCOPE)
    return()
  endif()
  get_target_property(gui ${target} WIN32_EXECUTABLE)
  if(gui)
    set(${out} gui PARENT_SCOPE)
  else()
    set(${out} console PARENT_SCOPE)
  endif()
endfunction()

# zv_windows_image(target PRODUCT name DESCRIPTION text)
# A Windows image of subsystem version 5.02 (GUI for executables added with
# WIN32 and for DLLs, console otherwise), the runtime linked in, and a version
# resource naming the file.
function(zv_windows_image target)
  cmake_parse_arguments(ARG "" "PRODUCT;DESCRIPTION" "" ${ARGN})
  zv_windows_kind(${target} kind)
  set(subsystem windows)
  set(ZV_RC_FILETYPE VFT_APP)
  set(suffix .exe)
  if(kind STREQUAL "console")
    set(subsystem console)
  elseif(kind STREQUAL "dll")
    set(ZV_RC_FILETYPE VFT_DLL)
    set(suffix .dll)
  endif()
  target_link_options(${target} PRIVATE
    "-Wl,--subsystem,${subsystem}:${ZV_WINDOWS_SUBSYSTEM_VERSION}"
    -Wl,--no-insert-timestamp
    $<$<CONFIG:Release,MinSizeRel>:-s>)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(ZV_RC_PRODUCT "${ARG_PRODUCT}")
  set(ZV_RC_DESCRIPTION "${ARG_DESCRIPTION}")
  set(ZV_RC_NAME "${output_name}")
  set(ZV_RC_FILENAME "${output_name}${suffix}")
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/windows/version.rc.in" "${rc}" @ONLY)
  target_sources(${target} PRIVATE "${rc}")
endfunction()

# zv_windows_test_program(target [WIN32] SOURCES file... [LIBS lib...] DESCRIPTION text)
# A program of the Windows stage itself (a harness, a stand-in, a probe):
# wide-character entry (wmain or wWinMain), includes from the repository
# root, and a version resource like the deliverables'.
function(zv_windows_test_program target)
  cmake_parse_arguments(ARG "WIN32" "DESCRIPTION" "SOURCES;LIBS" ${ARGN})
  if(ARG_WIN32)
    add_executable(${target} WIN32 ${ARG_SOURCES})
  else()
    add_executable(${target} ${ARG_SOURCES})
  endif()
  target_compile_options(${target} PRIVATE ${ZV_WARNINGS} -municode)
  target_link_options(${target} PRIVATE -municode)
  target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS})
  zv_windows_image(${target} PRODUCT "Zelvo tests" DESCRIPTION "${ARG_DESCRIPTION}")
endfunction()

# zv_windows_image_test(target [EXPORTS name...])
# Checks the built image: PE32+ for x86-64 of its kind, subsystem version
# 5.02, imports from Windows system DLLs only, a version resource naming the
# file, and (for a DLL) exactly the exports named.
function(zv_windows_image_test target)
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "EXPORTS" ${ARGN})
  zv_windows_kind(${target} kind)
  set(args --kind ${kind} --subsystem-version ${ZV_WINDOWS_SUBSYSTEM_VERSION})
  if(ARG_EXPORTS)
    list(JOIN ARG_EXPORTS "," exports)
    list(APPEND args --exports ${exports})
  endif()
  add_test(NAME ${target}.image COMMAND bash "${ZV_WINE_SCRIPTS}/check-image" ${args} "$<TARGET_FILE:${target}>")
  set_tests_properties(${target}.image PROPERTIES LABELS windows ENVIRONMENT "${ZV_WINE_ENVIRONMENT}")
endfunction()

# zv_wine_test(name COMMAND program args...)
# A test run in the build's Wine prefix, which a fixture makes afresh before
# the first such test and shuts down after the last. The program is usually
# a bash script; it finds the prefix and Wine's settings in its environment.
function(zv_wine_test name)
  if(NOT ZV_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES
    LABELS windows
    FIXTURES_REQUIRED wine_prefix
    ENVIRONMENT "${ZV_WINE_ENVIRONMENT}")
endfunction()

if(ZV_BUILD_TESTS)
  add_test(NAME wine.prefix COMMAND bash "${ZV_WINE_SCRIPTS}/new-prefix")
  add_test(NAME wine.shutdown COMMAND bash "${ZV_WINE_SCRIPTS}/stop-prefix")
  set_tests_properties(wine.prefix PROPERTIES
    LABELS windows FIXTURES_SETUP wine_prefix ENVIRONMENT "${ZV_WINE_ENVIRONMENT}")
  set_tests_properties(wine.shutdown PROPERTIES
    LABELS windows FIXTURES_CLEANUP wine_prefix ENVIRONMENT "${ZV_WINE_ENVIRONMENT}")
endif()
