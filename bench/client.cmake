# The report-list core beside QStandardItemModel + QSortFilterProxyModel on a million rows.
if(TARGET zelvorin_lists)
  add_executable(list_bench ${CMAKE_CURRENT_LIST_DIR}/list_bench.cpp)
  target_link_libraries(list_bench PRIVATE zelvorin_lists)
endif()
