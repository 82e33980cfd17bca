# The image editor's pixel loops beside pixman's compositing and OpenCV's
# image processing, each peer on one thread.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
find_path(ZV_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(ZV_OPENCV_CORE opencv_core REQUIRED)
find_library(ZV_OPENCV_IMGPROC opencv_imgproc REQUIRED)
target_include_directories(${bench_target} SYSTEM PRIVATE "${ZV_OPENCV_INCLUDE}")
target_link_libraries(${bench_target} PRIVATE pagewright_image PkgConfig::PIXMAN
                      "${ZV_OPENCV_IMGPROC}" "${ZV_OPENCV_CORE}")
