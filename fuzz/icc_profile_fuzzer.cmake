# Seeds beside its own corpus: the profiles of the shared test data and
# Ghostscript's (Debian libgs-common), read where they lie.
foreach(dir "${ZV_TESTDATA_DIR}/icc" "${ZV_TESTDATA_DIR}/icc/extracted" /usr/share/color/icc/ghostscript)
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
