# A whole championship through the screens, against the same races loaded straight.
add_executable(bench_season ${CMAKE_CURRENT_LIST_DIR}/season.cpp)
target_link_libraries(bench_season PRIVATE torvex_sim_commands benchmark::benchmark torvex_warnings)
