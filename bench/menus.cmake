# From circuit selection to the grid, headless and in a window; memory across scene loads.
add_executable(bench_menu_loads ${CMAKE_CURRENT_LIST_DIR}/menu_loads.cpp)
target_link_libraries(bench_menu_loads PRIVATE torvex_game_app torvex_sim_commands benchmark::benchmark torvex_warnings)
