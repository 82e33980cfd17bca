# The LZW and fax entries run libtiff's decoders beside ours; the flate entries plain zlib.
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${bench_target} PRIVATE TIFF::TIFF ZLIB::ZLIB)
