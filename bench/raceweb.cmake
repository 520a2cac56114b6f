# The race web service under wrk (scripts/bench-raceweb.sh) is set against these baselines.
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
add_executable(bench_raceweb_baseline ${CMAKE_CURRENT_LIST_DIR}/raceweb_baseline.cpp)
target_link_libraries(bench_raceweb_baseline PRIVATE PkgConfig::MHD SQLite::SQLite3 torvex_warnings)

# The CPU a verified challenge lap costs the service (its laps made as the tests make theirs).
if(TARGET torvex_test_challenge_replay)
  add_executable(bench_raceweb_verify ${CMAKE_CURRENT_LIST_DIR}/raceweb_verify.cpp)
  target_link_libraries(bench_raceweb_verify PRIVATE torvex_raceweb torvex_test_challenge_replay benchmark::benchmark
    torvex_warnings)
endif()
