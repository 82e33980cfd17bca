# The select tool's large selections through the real plug-in in the
# simulated host.
target_link_libraries(${bench_target} PRIVATE hostsim_lib)
target_compile_definitions(${bench_target} PRIVATE PAGEWRIGHT_PLUGIN="$<TARGET_FILE:pagewright>")
add_dependencies(${bench_target} pagewright)
zv_hosts_plugin(${bench_target})
