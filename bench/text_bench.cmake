# The variable-text engine, beside ICU's line-break iterator, the edit
# control over a font of the simulated host, and typing into page text with
# the real plug-in in the simulated host.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${bench_target} PRIVATE pagewright_text hostsim_lib ICU::uc)
zv_hosts_plugin(${bench_target})
target_compile_definitions(${bench_target} PRIVATE PAGEWRIGHT_PLUGIN="$<TARGET_FILE:pagewright>")
add_dependencies(${bench_target} pagewright)
