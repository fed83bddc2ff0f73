// The customer screen: adds, changes and deletes customers. In menu mode it asks for one
// customer number after another; called with the number field of the customer record set
// (bill entry making a customer on the spot) it takes that number, uses the tables the
// caller holds open and returns after that one customer.
#pragma once

// The maintenance menu's action: the screen in menu mode.
void customer_maintenance();
void customer_screen();
