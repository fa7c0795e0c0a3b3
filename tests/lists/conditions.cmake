# The search conditions, the estimate list's columns and the status update.
qv_test(test_lists_clause_builder SOURCES clause_builder_test.cpp DEPS qv_lists_conditions Qt6::Test FIXTURES db_template)
qv_test(test_lists_condition_dialogs SOURCES condition_dialogs_test.cpp DEPS qv_lists_conditions Qt6::Test FIXTURES db_template)
