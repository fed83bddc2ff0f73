// Start-up, the main loop and the way out, and the values they keep for the whole run.
#pragma once

#include <cstdint>

extern int16_t today_year;   // two digits: 1993 gives 93
extern int16_t today_month;
extern int16_t today_day;
extern char today_text[9];   // "MM/DD/YY"
extern int32_t today_date;
extern char current_company_code[6];
extern int32_t next_bill_counter;

extern const char PRODUCT_SUBTITLE[];
extern const char MAKER_NOTICE[];

// The program: start-up, then the main loop until EXIT TO DOS. Never returns.
[[noreturn]] void billing_program();
void select_company();
[[noreturn]] void exit_to_dos();
