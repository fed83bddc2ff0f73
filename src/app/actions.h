// The actions the menus run. Each takes no arguments, opens and closes its own windows
// and tables, and returns to the menu that called it.
#pragma once

// Billing and receivables.
void bill_entry();
void receipts();
void receipt_editing();
void credit_bill_application();
void repeat_billing();

// Master files.
void customer_maintenance();
void service_maintenance();
void company_maintenance();

// Printing and reports.
void invoice_printing();
void statements();
void aging_report();
void period_billing_report();
void customer_list_report();
void services_list_report();
void customer_review();
void income_distribution_report();
void receipt_activity_report();
void credit_allocation_report();
void tax_billed_report();
void company_list_report();

// Utilities.
void system_status();
void bill_purge();
void mark_bills_printed();
void clear_bill_totals();
