# The list window and its statement builder.
qv_test(test_lists_statement SOURCES statement_builder_test.cpp DEPS qv_lists_window)
qv_test(test_lists_window SOURCES list_window_test.cpp DEPS qv_lists_window Qt6::Test FIXTURES db_template)
qv_test(test_lists_folder_filter SOURCES folder_filter_test.cpp DEPS qv_lists_window qv_lists_folders Qt6::Test
        FIXTURES db_template)
