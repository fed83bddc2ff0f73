// The one company of the books: its record loaded for the whole run, its code as loaded,
// and the number the next new bill takes.
#pragma once

#include <cstdint>

#include "store/records.h"

// A copy of the company record's code as start-up loaded it; screens that read the
// company record again use it as the key.
extern char current_company_code[6];
// The working copy of the company's next_bill_number.
extern int32_t next_bill_counter;

// Start-up's load: the instance cleared, COMPANY opened on its slot and the record
// "TK_SC" read into the instance. A missing record reads back as its code and empty
// fields, so no company is loaded. The table stays open: start-up closes it after the
// title screen's key.
void load_company();
// A company is loaded while the instance's name is not empty.
bool company_loaded();
// The instance cleared and the stored record read into it, COMPANY being open; false
// for a missing record, which starts with NEW_COMPANY_FIRST_BILL as its next bill number.
bool read_company_record();
// After company maintenance: the active company put back, then the stored record read
// over it, so that every later screen works from what is stored; the bill counter follows.
void reload_company(const CompanyRec& active);
// A screen opening reads the company record again, so that it works from what is stored
// now and not from what start-up read, whatever other clerks have changed or billed
// since; the counter follows. The record in memory stays when none can be read.
void refresh_company();
// The main loop takes the counter from the company record in memory on every pass.
void refresh_bill_counter();
