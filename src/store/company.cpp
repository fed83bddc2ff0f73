/*
 * Keeps the company record in the global company_rec, with its code and the next bill number
 * copied into globals beside it. load_company fills the record and the code at start-up; the later
 * reads go through the same slot, and reload_company and refresh_company bring the counter into
 * line with the record.
 */
#include "store/company.h"

#include <cstring>

#include "store/tables.h"

char current_company_code[6];
int32_t next_bill_counter;

void load_company() {
    std::memset(&company_rec, 0, sizeof company_rec);
    open_table(COMPANY_TABLE, SLOT_COMPANY, 0);
    std::strcpy(company_rec.code, COMPANY_CODE);
    find_key(SLOT_COMPANY, company_rec.code);
    get_company();
    std::strcpy(current_company_code, company_rec.code);
}

bool company_loaded() { return company_rec.name[0] != '\0'; }

bool read_company_record() {
    std::memset(&company_rec, 0, sizeof company_rec);
    std::strcpy(company_rec.code, COMPANY_CODE);
    if (find_key(SLOT_COMPANY, company_rec.code) == 0) {
        get_company();
        return true;
    }
    company_rec.next_bill_number = NEW_COMPANY_FIRST_BILL;
    return false;
}

void reload_company(const CompanyRec& active) {
    company_rec = active;
    if (find_key(SLOT_COMPANY, company_rec.code) == 0) get_company();
    next_bill_counter = company_rec.next_bill_number;
}

void refresh_company() {
    if (!company_loaded()) return;
    // A handle of -1 means the table is closed. Only a table opened here is closed again at the
    // end, so one the caller had open stays open.
    const bool opened_here = table_handles[SLOT_COMPANY] == -1;
    if (opened_here && open_table(COMPANY_TABLE, SLOT_COMPANY, 0) != 0) return;
    const CompanyRec kept = company_rec;
    if (find_key(SLOT_COMPANY, current_company_code) == 0) get_company();
    // A record read back without a name would count as no company loaded, so the copy taken before
    // the read is put back.
    if (!company_loaded()) company_rec = kept;
    next_bill_counter = company_rec.next_bill_number;
    if (opened_here) close_table(SLOT_COMPANY);
}

void refresh_bill_counter() { next_bill_counter = company_rec.next_bill_number; }
