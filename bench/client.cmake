# The report-list core beside QStandardItemModel + QSortFilterProxyModel on a million rows.
if(TARGET zelvorin_lists)
  add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
  target_link_libraries(list_bench PRIVATE zelvorin_lists)
endif()

# A million-row history through the real tab beside a raw socket reading the same parts.
if(TARGET zelvorin_client_history)
  add_executable(history_bench ${CMAKE_CURRENT_LIST_DIR}/history_bench.cpp)
  target_link_libraries(history_bench PRIVATE zelvorin_client_history)
endif()

# 일괄 접수 of 1,000 rows against the reference server beside bare loops of the same requests.
if(TARGET zelvorin_client_batch AND TARGET order_server_process)
  add_executable(batch_bench ${CMAKE_CURRENT_LIST_DIR}/batch_bench.cpp)
  target_link_libraries(batch_bench PRIVATE zelvorin_client_batch order_server_core order_server_process)
  target_compile_definitions(batch_bench PRIVATE ORDER_SERVER_BIN="$<TARGET_FILE:order-server>")
  add_dependencies(batch_bench order-server)
endif()
