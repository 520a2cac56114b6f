# Game-window frame: the test circuit's race simulated and drawn offscreen at 1280×720.
add_executable(bench_render_frame ${CMAKE_CURRENT_LIST_DIR}/render_frame.cpp)
target_link_libraries(bench_render_frame PRIVATE torvex_game_app benchmark::benchmark torvex_warnings)
