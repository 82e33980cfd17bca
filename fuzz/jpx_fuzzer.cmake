# Seeds beside its own corpus: the JPEG 2000 files of the shared test data.
if(IS_DIRECTORY "${ZV_TESTDATA_DIR}/jpeg2000")
  list(APPEND fuzz_seed_dirs "${ZV_TESTDATA_DIR}/jpeg2000")
endif()
