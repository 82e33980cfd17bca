# The LZW and fax entries run libtiff's decoders beside ours; the flate entries plain zlib.
find_package(TIFF REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(${bench_target} PRIVATE TIFF::TIFF ZLIB::ZLIB)
# The CMYK entries run Little CMS beside the built-in conversion.
find_library(LCMS2_LIBRARY NAMES lcms2 REQUIRED)
target_link_libraries(${bench_target} PRIVATE ${LCMS2_LIBRARY})
# The JPEG and PNG entries run libjpeg-turbo and libpng beside the modules.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
target_link_libraries(${bench_target} PRIVATE JPEG::JPEG PNG::PNG)
# The GIF entry runs giflib beside the module.
find_library(GIF_LIBRARY NAMES gif REQUIRED)
target_link_libraries(${bench_target} PRIVATE ${GIF_LIBRARY})
# The JPEG 2000 module beside OpenJPEG alone (bench/codec/jpx.cc).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZV_BENCH_OPENJPEG REQUIRED IMPORTED_TARGET libopenjp2)
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/codec/jpx.cc")
target_link_libraries(${bench_target} PRIVATE PkgConfig::ZV_BENCH_OPENJPEG)
