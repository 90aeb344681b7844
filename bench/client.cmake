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
