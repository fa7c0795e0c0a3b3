# The document commands of the estimate list.
qv_test(test_lists_commands SOURCES estimate_commands_test.cpp DEPS qv_lists_commands Qt6::Test FIXTURES db_template)
# The invoice and payment lists with their conditions and commands.
qv_test(test_lists_invoices SOURCES invoice_list_test.cpp DEPS qv_lists_commands qv_main qv_menu_walker Qt6::Test
        FIXTURES db_template)
# The estimate list's invoice, combined-invoice and project commands with the real windows.
qv_test(test_lists_estimate_invoice SOURCES estimate_invoice_test.cpp
        DEPS qv_lists_commands qv_invoice_window qv_project_window qv_menu_walker Qt6::Test FIXTURES db_template)
