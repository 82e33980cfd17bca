# The image editor's DIB reading and writing.
target_link_libraries(${fuzz_target} PRIVATE pagewright_image)
