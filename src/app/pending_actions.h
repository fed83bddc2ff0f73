// Menu items whose screens are not built yet: each answers " ** NOT IMPLEMENTED **".
#pragma once

void invoice_printing();
void period_billing_report();
void income_distribution_report();
void receipt_activity_report();
void credit_allocation_report();
void tax_billed_report();
