# Seeds beside its own corpus: the GIF files of the shared test data.
foreach(dir "${ZV_TESTDATA_DIR}/gif" "${ZV_TESTDATA_DIR}/gif/gifsuite")
  if(IS_DIRECTORY "${dir}")
    list(APPEND fuzz_seed_dirs "${dir}")
  endif()
endforeach()
