# The built-in CMYK-to-sRGB grid, data/cmyk_grid.txt (made by
# tools/make_cmyk_grid), compiled into a library as a byte array.
#
# In a CMakeLists.txt, after the library is added:
#   include(${CMAKE_SOURCE_DIR}/cmake/cmyk_grid.cmake)
#   zv_cmyk_grid_source(target HEADER dir/grid.h NAME kGrid [NAMESPACE ns])
# adds a generated source that defines `const uint8_t NAME[6561 * 3]` (R, G, B
# of node (c, m, y, k) at ((c * 9 + m) * 9 + y) * 9 + k) inside the namespace,
# declared by HEADER (written from the repository root).
#
# Run as a script (cmake -DINPUT=... -DOUTPUT=... -DHEADER=... -DNAME=...
# [-DNAMESPACE=...] -P cmyk_grid.cmake) it writes that source, after checking
# that the file lists every node once, in order, with byte values.

if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS "${INPUT}" lines REGEX "^[0-9]")
  list(LENGTH lines count)
  if(NOT count EQUAL 6561)
    message(FATAL_ERROR "${INPUT}: ${count} nodes, 6561 expected")
  endif()
  set(body "")
  set(c 0)
  set(m 0)
  set(y 0)
  set(k 0)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^${c} ${m} ${y} ${k} ([0-9]+) ([0-9]+) ([0-9]+)$")
      message(FATAL_ERROR "${INPUT}: node ${c} ${m} ${y} ${k} expected, found \"${line}\"")
    endif()
    foreach(value ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
      if(value GREATER 255)
        message(FATAL_ERROR "${INPUT}: \"${line}\" holds a value above 255")
      endif()
    endforeach()
    string(APPEND body "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},")
    math(EXPR k "${k} + 1")
    if(k EQUAL 9)
      set(k 0)
      string(APPEND body "\n")
      math(EXPR y "${y} + 1")
      if(y EQUAL 9)
        set(y 0)
        math(EXPR m "${m} + 1")
        if(m EQUAL 9)
          set(m 0)
          math(EXPR c "${c} + 1")
        endif()
      endif()
    endif()
  endforeach()
  set(open "")
  set(close "")
  if(NAMESPACE)
    set(open "namespace ${NAMESPACE} {\n")
    set(close "}  // namespace ${NAMESPACE}\n")
  endif()
  file(WRITE "${OUTPUT}.tmp"
       "// Generated from data/cmyk_grid.txt by cmake/cmyk_grid.cmake: do not edit.\n"
       "#include \"${HEADER}\"\n\n${open}\nconst uint8_t ${NAME}[6561 * 3] = {\n${body}};\n\n${close}")
  file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
  return()
endif()

function(zv_cmyk_grid_source target)
  cmake_parse_arguments(ARG "" "HEADER;NAME;NAMESPACE" "" ${ARGN})
  set(input "${CMAKE_SOURCE_DIR}/data/cmyk_grid.txt")
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_cmyk_grid.cc")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DHEADER=${ARG_HEADER}"
            "-DNAME=${ARG_NAME}" "-DNAMESPACE=${ARG_NAMESPACE}" -P "${CMAKE_SOURCE_DIR}/cmake/cmyk_grid.cmake"
    DEPENDS "${input}" "${CMAKE_SOURCE_DIR}/cmake/cmyk_grid.cmake"
    COMMENT "Compiling the CMYK grid into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
