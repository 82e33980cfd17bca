# The entries run jbig2dec's library beside our decoder.
find_library(JBIG2DEC_LIBRARY jbig2dec REQUIRED)
target_link_libraries(${bench_target} PRIVATE ${JBIG2DEC_LIBRARY})
