# Seeds beside its own corpus: the BMP files of the shared test data.
if(IS_DIRECTORY "${ZV_TESTDATA_DIR}/bmp")
  list(APPEND fuzz_seed_dirs "${ZV_TESTDATA_DIR}/bmp")
endif()
