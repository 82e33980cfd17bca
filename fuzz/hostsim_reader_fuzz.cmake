# The simulated host's document and script readers.
target_link_libraries(${fuzz_target} PRIVATE hostsim_lib)
