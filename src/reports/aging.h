// The aging report of the receivables: what each bill (by date) or each customer (by
// customer) owed on a chosen aging date, in four columns by the age of the bills.
#pragma once

void aging_report();
