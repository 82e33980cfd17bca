# The digest and exponentiation entries compare with OpenSSL's libcrypto.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(${bench_target} PRIVATE OpenSSL::Crypto)
