# A whole headless race, three laps, five cars; its step against the floor scene of the physics step.
add_executable(bench_race_headless ${CMAKE_CURRENT_LIST_DIR}/race_headless.cpp)
target_link_libraries(bench_race_headless PRIVATE torvex_scenes torvex_bot benchmark::benchmark torvex_warnings)
