target_link_libraries(${fuzz_target} PRIVATE core_resources)
# Seeds: the sample table of the core tests (windres output packed), made in
# the build tree.
set(resource_seeds "${CMAKE_CURRENT_BINARY_DIR}/seeds/resource_manager_fuzzer")
set(sample_src "${CMAKE_SOURCE_DIR}/core/tests/resources")
add_custom_command(OUTPUT "${resource_seeds}/sample"
  COMMAND bash "${sample_src}/build_sample.sh" "${CMAKE_CURRENT_BINARY_DIR}/sample_resources"
  COMMAND python3 "${sample_src}/fuzz_seed.py" "${CMAKE_CURRENT_BINARY_DIR}/sample_resources" "${resource_seeds}"
  DEPENDS "${sample_src}/build_sample.sh" "${sample_src}/sample.rc" "${sample_src}/fuzz_seed.py"
          "${sample_src}/make_pictures.py" "${sample_src}/pack_res.py")
add_custom_target(resource_manager_fuzzer_seeds DEPENDS "${resource_seeds}/sample")
add_dependencies(${fuzz_target} resource_manager_fuzzer_seeds)
list(APPEND fuzz_seed_dirs "${resource_seeds}")
