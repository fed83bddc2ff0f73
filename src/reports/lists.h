// The listings of the master tables on the reports menu: customers (by number or by name,
// short or long), services, and the records of the company table.
#pragma once

void customer_list_report();
void services_list_report();
void company_list_report();
