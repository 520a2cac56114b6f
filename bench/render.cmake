# Game-window frame: a race simulated and drawn offscreen at 1280×720, per circuit and quality preset.
add_executable(bench_render_frame ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp)
target_link_libraries(bench_render_frame PRIVATE torvex_game_app benchmark::benchmark torvex_warnings)
