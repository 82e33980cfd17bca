# The image editor's pixel loops.
target_link_libraries(${fuzz_target} PRIVATE pagewright_image)
