# The conversion entries run pixman's blits of the same pixels beside ours.
find_package(PkgConfig REQUIRED)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(${bench_target} PRIVATE PkgConfig::PIXMAN)
# Stretching and the quarter turn beside pixman (bench/graphics/stretch.cc).
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/stretch.cc")
# Compositing beside pixman (bench/graphics/composite.cc).
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/composite.cc")
# Glyph outlines beside FreeType's own load and decompose (bench/graphics/glyphs.cc).
find_package(Freetype REQUIRED)
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/glyphs.cc")
target_link_libraries(${bench_target} PRIVATE Freetype::Freetype)
# The render device beside cairo and pixman (bench/graphics/render.cc); the
# GDI+ stand-in reaches the device context through the program's exports.
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/render.cc")
target_link_libraries(${bench_target} PRIVATE PkgConfig::CAIRO)
set_target_properties(${bench_target} PROPERTIES ENABLE_EXPORTS ON)
if(TARGET gdiplus)
  add_dependencies(${bench_target} gdiplus)
endif()
# Font substitution beside fontconfig's FcFontMatch (bench/graphics/substitute.cc).
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_sources(${bench_target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/graphics/substitute.cc")
target_link_libraries(${bench_target} PRIVATE PkgConfig::FONTCONFIG)
