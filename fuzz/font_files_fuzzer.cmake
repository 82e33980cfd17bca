# Seeds beside its own corpus: real font files and a collection, read where
# they lie (fonts-liberation2), and the substitute fonts; the corpus holds a
# small two-face collection and a collection header with wild offsets.
foreach(dir "${CMAKE_SOURCE_DIR}/data/fonts" /usr/share/fonts/truetype/liberation2)
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
