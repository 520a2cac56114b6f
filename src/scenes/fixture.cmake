# The physics test fixture: flat ground with a slope, a wall, a trigger gate and a car.
add_library(torvex_scenes_fixture STATIC ${CMAKE_CURRENT_LIST_DIR}/fixture_scene.cpp)
target_include_directories(torvex_scenes_fixture PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(torvex_scenes_fixture PUBLIC torvex_engine torvex_physics PRIVATE torvex_warnings)
