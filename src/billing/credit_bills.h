// The credit-bill screen: the balance of a credit bill moved onto another bill of the
// same customer, or paid out to the customer by check.
#pragma once

// The receipts menu's action.
void credit_bill_application();
