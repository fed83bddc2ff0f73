// Repeat billing: one complete bill for every customer with a repeat service, made for
// all of them at once or customer by customer as the operator answers.
#pragma once

// The main menu's action.
void generate_repeat_bills();
