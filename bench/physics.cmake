# Physics step: five cars on a 2 km track, through the wrapper and on bare Bullet.
add_executable(bench_physics_step ${CMAKE_CURRENT_LIST_DIR}/physics_step.cpp)
target_link_libraries(bench_physics_step PRIVATE torvex_physics torvex_scene_kit PkgConfig::BULLET
  benchmark::benchmark torvex_warnings)
