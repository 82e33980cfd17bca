# The image editor's pixel operations: loops over plain bitmap and selection
# views, a library of their own with their own test binary.
# JOIN(image object): folds into the image module's library when it lands.
set(pw_image "${CMAKE_SOURCE_DIR}/pagewright/image")
file(GLOB pw_pixel_sources CONFIGURE_DEPENDS "${pw_image}/pixel_*.cc")
add_library(pagewright_image_pixels STATIC ${pw_pixel_sources})
target_include_directories(pagewright_image_pixels PUBLIC "${CMAKE_SOURCE_DIR}")
target_compile_options(pagewright_image_pixels PRIVATE ${ZV_WARNINGS})

if(ZV_BUILD_TESTS AND NOT ZV_FUZZ AND NOT WIN32)
  file(GLOB pw_pixel_tests CONFIGURE_DEPENDS "${pw_image}/tests/pixel_*_test.cc")
  add_executable(pagewright_image_pixels_tests ${pw_pixel_tests})
  target_include_directories(pagewright_image_pixels_tests PRIVATE "${CMAKE_SOURCE_DIR}")
  target_compile_options(pagewright_image_pixels_tests PRIVATE ${ZV_WARNINGS})
  target_compile_definitions(pagewright_image_pixels_tests PRIVATE
    PIXEL_ORACLE="${pw_image}/tests/pixel_oracle.py")
  # OpenCV is an oracle of the tests (and a peer of the benchmark) only.
  # Debian's libopencv-imgproc-dev ships no CMake package or pkg-config file.
  find_path(ZV_OPENCV_INCLUDE opencv2/imgproc.hpp PATH_SUFFIXES opencv4 REQUIRED)
  find_library(ZV_OPENCV_CORE opencv_core REQUIRED)
  find_library(ZV_OPENCV_IMGPROC opencv_imgproc REQUIRED)
  target_include_directories(pagewright_image_pixels_tests SYSTEM PRIVATE "${ZV_OPENCV_INCLUDE}")
  target_link_libraries(pagewright_image_pixels_tests PRIVATE "${ZV_OPENCV_IMGPROC}" "${ZV_OPENCV_CORE}")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZV_PIXMAN_PIXELS REQUIRED IMPORTED_TARGET pixman-1)
  target_link_libraries(pagewright_image_pixels_tests PRIVATE pagewright_image_pixels
                        PkgConfig::ZV_PIXMAN_PIXELS GTest::gmock GTest::gtest_main)
  gtest_discover_tests(pagewright_image_pixels_tests DISCOVERY_TIMEOUT 60
                       PROPERTIES LABELS pagewright_image_pixels_tests)
endif()
