# Seeds beside its own corpus: the JPEG files of the shared test data.
if(IS_DIRECTORY "${ZV_TESTDATA_DIR}/jpg")
  list(APPEND fuzz_seed_dirs "${ZV_TESTDATA_DIR}/jpg")
endif()
