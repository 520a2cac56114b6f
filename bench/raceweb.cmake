# The race web service under wrk (scripts/bench-raceweb.sh) is set against these baselines.
pkg_check_modules(MHD REQUIRED IMPORTED_TARGET libmicrohttpd)
add_executable(bench_raceweb_baseline ${CMAKE_CURRENT_LIST_DIR}/raceweb_baseline.cpp)
target_link_libraries(bench_raceweb_baseline PRIVATE PkgConfig::MHD SQLite::SQLite3 torvex_warnings)
