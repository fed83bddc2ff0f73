// Start-up, the main loop and the way out.
#pragma once

extern const char PRODUCT_SUBTITLE[];
extern const char MAKER_NOTICE[];

// The program: start-up, then the main loop until EXIT TO DOS. Never returns.
[[noreturn]] void billing_program();
void select_company();
[[noreturn]] void exit_to_dos();
