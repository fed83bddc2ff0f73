// Menu items whose screens are not built yet: each answers " ** NOT IMPLEMENTED **".
#pragma once

void enter_receipts();
void adjust_receipts();
void credit_bill_application();
void generate_repeat_bills();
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
