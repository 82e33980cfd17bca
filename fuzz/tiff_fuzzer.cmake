# Seeds beside its own corpus: the TIFF files of the shared test data,
# the damaged ones included.
foreach(dir "${ZV_TESTDATA_DIR}/tiff" "${ZV_TESTDATA_DIR}/tiff/generated" "${ZV_TESTDATA_DIR}/tiff/fuzz")
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
