qv_test(test_lists_folders SOURCES ${CMAKE_CURRENT_LIST_DIR}/folder_tree_test.cpp DEPS qv_lists_folders Qt6::Test FIXTURES db_template)
