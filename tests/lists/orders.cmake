# The purchase-order list with its commands, in the main window.
qv_test(test_lists_orders SOURCES order_list_test.cpp DEPS qv_lists_commands qv_main qv_menu_walker Qt6::Test
        FIXTURES db_template)
# Its list print and list workbook, reached through its toolbar and menu.
qv_test(test_lists_order_outputs SOURCES order_list_outputs_test.cpp
        DEPS qv_list_outputs qv_lists_commands qv_menu_walker Qt6::Test FIXTURES db_template LABELS office)
qv_test_depends(test_lists_order_outputs qv_print_templates)
qv_test_defines(test_lists_order_outputs QV_PRINT_DIR="${QV_PRINT_DIR}")
