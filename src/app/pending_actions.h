// Menu items whose screens are not built yet: each answers " ** NOT IMPLEMENTED **".
#pragma once

void invoice_printing();
void statements();
void aging_report();
void period_billing_report();
void customer_review();
void income_distribution_report();
void receipt_activity_report();
void credit_allocation_report();
void tax_billed_report();
