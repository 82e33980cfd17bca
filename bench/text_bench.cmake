# The variable-text engine, beside ICU's line-break iterator.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${bench_target} PRIVATE pagewright_text ICU::uc)
