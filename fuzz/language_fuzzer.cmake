# The language files' reader is Sendpdf's, which the fuzz build does not make
# as a library.
target_sources(${fuzz_target} PRIVATE "${CMAKE_SOURCE_DIR}/sendpdf/language.cc")
