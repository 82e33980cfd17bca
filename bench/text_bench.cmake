# The variable-text engine, beside ICU's line-break iterator, and the edit
# control over a font of the simulated host.
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(${bench_target} PRIVATE pagewright_text hostsim_lib ICU::uc)
zv_hosts_plugin(${bench_target})
