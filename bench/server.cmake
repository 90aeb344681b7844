# End-to-end figures of the order server through the client library. Run by hand, not by ctest.
add_executable(server_bench ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
target_link_libraries(server_bench PRIVATE ZelvorinNet order_server_core order_server_process
  order_server_testdb benchmark::benchmark Threads::Threads)
target_compile_definitions(server_bench PRIVATE ORDER_SERVER_BIN="$<TARGET_FILE:order-server>")
add_dependencies(server_bench order-server)
