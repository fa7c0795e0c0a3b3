qv_test(test_lists_picks SOURCES document_pick_lists_test.cpp DEPS qv_lists_picks Qt6::Test FIXTURES db_template)
