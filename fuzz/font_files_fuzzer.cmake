# Seeds beside its own corpus: real font files and a collection, read where
# they lie (fonts-liberation2, fonts-wqy-microhei), and the substitute fonts.
foreach(dir "${CMAKE_SOURCE_DIR}/data/fonts" /usr/share/fonts/truetype/liberation2 /usr/share/fonts/truetype/wqy)
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
