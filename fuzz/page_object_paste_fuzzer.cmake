# The shell bound to the simulated host, as the shell's tests bind it.
target_link_libraries(${fuzz_target} PRIVATE pagewright_shell hostsim_lib codec)
zv_hosts_plugin(${fuzz_target})
