# FreeType's face record is read directly; seeds beside its own corpus (a
# tiny variable font, a two-face collection and a bare CFF program, all our
# own): the substitute fonts of data/fonts and the OpenType (CFF) files of
# fonts-urw-base35, read where they lie.
find_package(Freetype REQUIRED)
target_link_libraries(${fuzz_target} PRIVATE Freetype::Freetype)
foreach(dir "${CMAKE_SOURCE_DIR}/data/fonts" /usr/share/fonts/opentype/urw-base35)
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
