# The project list with its conditions, columns and commands.
qv_test(test_lists_projects SOURCES koji_list_test.cpp DEPS qv_lists_commands qv_main qv_menu_walker Qt6::Test
        FIXTURES db_template)
