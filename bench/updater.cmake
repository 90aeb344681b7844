add_executable(updater_bench ${CMAKE_CURRENT_LIST_DIR}/updater_bench.cpp)
target_link_libraries(updater_bench PRIVATE trovanex_core order_server_process benchmark::benchmark)
target_compile_definitions(updater_bench PRIVATE ORDER_SERVER_BIN="$<TARGET_FILE:order-server>")
add_dependencies(updater_bench order-server)
