# The UTF-8 decoding entries compare with ICU.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${bench_target} PRIVATE ICU::uc)
# The packed-resource manager's LoadString beside zlib's uncompress.
find_package(ZLIB REQUIRED)
target_link_libraries(${bench_target} PRIVATE core_resources ZLIB::ZLIB)
