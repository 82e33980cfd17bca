# Seeds beside its own corpus: the PNG files of the shared test data.
foreach(dir "${ZV_TESTDATA_DIR}/png" "${ZV_TESTDATA_DIR}/png/pngsuite" "${ZV_TESTDATA_DIR}/png/libpng-testpngs")
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
