# Multiplayer on 127.0.0.1: bytes on the wire per client against raw UDP carrying the same
# snapshots, and the host's CPU per network tick.
add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/net_session.cpp)
target_link_libraries(bench_net PRIVATE torvex_net benchmark::benchmark torvex_warnings)
