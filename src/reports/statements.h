// Statements of account: for each customer of a range with bills dated in a period, the
// bills with their amounts, their receipts and their balances, and the customer's totals.
// STATEMENTS runs them for a range of customers, CUSTOMER REVIEW for one customer.
#pragma once

void statements();
void customer_review();
