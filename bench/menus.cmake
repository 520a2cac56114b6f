# From circuit selection to the grid, headless and in a window; memory across scene loads.
add_executable(bench_menu_loads ${CMAKE_CURRENT_LIST_DIR}/menu_loads.cpp)
target_link_libraries(bench_menu_loads PRIVATE torvex_game_app torvex_sim_commands benchmark::benchmark torvex_warnings)
# The soak's scene rounds (scripts/soak.sh): a plain program, one long run.
add_executable(soak_scenes ${CMAKE_CURRENT_LIST_DIR}/scene_soak.cpp)
target_link_libraries(soak_scenes PRIVATE torvex_sim_commands nlohmann_json::nlohmann_json torvex_warnings)
torvex_program(soak_scenes)
