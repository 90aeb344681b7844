find_package(PkgConfig REQUIRED)
pkg_check_modules(UPDATER_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_executable(updater_bench ${CMAKE_CURRENT_LIST_DIR}/updater_bench.cpp)
target_link_libraries(updater_bench PRIVATE trovanex_core benchmark::benchmark PkgConfig::UPDATER_BENCH_HTTPLIB)
