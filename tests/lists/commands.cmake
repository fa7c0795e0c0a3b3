# The document commands of the estimate list.
qv_test(test_lists_commands SOURCES estimate_commands_test.cpp DEPS qv_lists_commands Qt6::Test FIXTURES db_template)
