# The XML entries compare with expat building an equivalent tree.
find_package(EXPAT REQUIRED)
target_link_libraries(${bench_target} PRIVATE EXPAT::EXPAT)
