#include "billing/bill_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "billing/bill_lines.h"
#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "billing/rules/new_bill.h"
#include "maint/customer_maintenance.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/company.h"
#include "store/keys.h"
#include "store/pick_field.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/date_field.h"
#include "ui/dialog_window.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

bool new_bill;
bool editable;
char entry_text[sizeof picked_key];

// The header window's own colours: labels and entered values on the selection background.
void header_label_colour() { set_colour(scheme.C_HLTTXT, scheme.C_SELECT); }
void header_value_colour() { set_colour(scheme.C_EDITTXT, scheme.C_SELECT); }

void start_screen() {
    select_window(lines_window);
    clear_window();
    select_window(header_window);
    clear_window();
    header_label_colour();
    put_text_at(1, 1, " CUSTOMER NUMBER:");
    put_text_at(1, 56, "BILL NUMBER:");
    put_text_at(2, 56, "  BILL DATE:");
    put_text_at(3, 56, "P.O. NUMBER:");
    put_text_at(8, 1, " QUANTITY  CODE  DESCRIPTION                        PRICE   TAX        AMOUNT");
    header_value_colour();
    new_bill = true;
    editable = true;
    bill_total = tax_total = 0;
    entry_text[0] = '\0';
    bill_header_rec.bill_number[0] = '\0';
    customer_rec.number[0] = '\0';
}

// The hint of the header's pick fields stands at row 7, column 2 of the header window.
PickField header_pick_field(int col, int width, void (*list)(), ListOn list_on) {
    return PickField{1, col, width, list, list_on, header_window, 7, 2};
}

// False on Escape; an empty entry text afterwards means a new bill.
bool take_bill_number() {
    const PickField field = header_pick_field(69, -5, invoice_list, ListOn::f1);
    for (;;) {
        Picked picked = enter_pick_field(field, entry_text, sizeof entry_text);
        if (picked == Picked::escape) return false;
        if (picked == Picked::typed || entry_text[0] != '\0') break;
    }
    put_text_at(1, 69, entry_text);
    return true;
}

// Blanks what a longer earlier text left behind.
void show_ship_to() {
    const BillHeaderRec& bill = bill_header_rec;
    clear_at(2, 5, 35);
    put_text_at(2, 5, bill.ship_name);
    clear_at(3, 5, 35);
    put_text_at(3, 5, bill.ship_address);
    clear_at(4, 5, 41);
    put_fmt_at(4, 5, "%s, %s  %s", bill.ship_city, bill.ship_state, bill.ship_zip);
}

void show_bill_found() {
    const BillHeaderRec& bill = bill_header_rec;
    put_text_at(1, 19, bill.customer_number);
    show_ship_to();
    put_fmt_at(6, 5, "TAX RATE: %5.2f%%", bill.tax_rate);
    current_bill = int32_t(std::atol(bill.bill_number));
    put_text_at(1, 69, bill.bill_number);
    put_text_at(2, 69, format_date(nullptr, bill.bill_date));
    put_text_at(3, 69, bill.po_number);
    // An editable bill's totals come from its lines, whatever an interrupted or failed
    // completion left in the header, so completing it stores the right amounts.
    if (editable) {
        totals_from_lines(current_bill, &bill_total, &tax_total);
    } else {
        bill_total = bill.bill_amount;
        tax_total = bill.tax_amount;
    }
    if (!editable) {
        set_colour(scheme.C_ATTNTXT, scheme.C_SELECT);
        put_text_at(7, 12, "$$$ VIEW ONLY - NO EDITS ALLOWED $$$");
        header_value_colour();
    }
    show_totals();
    select_window(lines_window);
    show_lines(1, 0, LINE_ROWS);
    select_window(header_window);
}

bool bill_found(const char* key) {
    if (find_bill(key)) return true;
    header_label_colour();
    put_text_at(3, 20, "$$ BILL NOT FOUND $$");
    beep();
    read_key();
    return false;
}

// False when no bill has the number typed, or another program has it open for change. A
// bill that can still be edited is claimed and then read as it stands now; one that cannot
// is only viewed, which nothing refuses.
bool open_existing_bill(RecordClaim* claim) {
    const long number = field_whole_number(entry_text);
    char key[sizeof bill_header_rec.bill_number];
    make_bill_key(key, sizeof key, number);
    if (!bill_found(key)) return false;
    if (bill_is_editable(bill_header_rec)) {
        if (!claim->take_or_refuse(SLOT_BILL_HEADER, int32_t(number)) || !bill_found(key)) return false;
        if (!bill_is_editable(bill_header_rec)) claim->release();
    }
    new_bill = false;
    editable = bill_is_editable(bill_header_rec);
    show_bill_found();
    return true;
}

void view_bill() {
    line_row = 1;
    line_seq = 0;
    line_count = LAST_LINE_SEQ;
    line_area(false);
}

// False when the counter has run past the numbers a bill can carry, or another program
// holds the whole book. The number offered stays claimed while the bill is open.
bool open_new_bill(RecordClaim* claim) {
    if (int error = start_new_bill(claim)) {
        if (error == ERR_LOCK_RECORD)
            claim->show_refusal();
        else
            show_error(error);
        return false;
    }
    put_text_at(1, 69, bill_header_rec.bill_number);
    current_bill = next_bill_counter;
    return true;
}

// Asked with the header window current, which is current again afterwards.
int ask_in_invoice_edit(const char* question) {
    DialogWindow window({21, 21, 5, 75}, {scheme.C_EDITTXT, scheme.C_MENUS, 0, 1}, "Invoice Edit");
    put_text_at(1, 8, question);
    return ask_yes_no();
}

// Looks the customer of the text up, offering to create it on the spot; true when found.
bool find_or_make_customer(char* text, size_t size) {
    for (;;) {
        make_customer_key(customer_rec.number, sizeof customer_rec.number, field_whole_number(text));
        if (find_customer(customer_rec.number)) return true;
        if (ask_in_invoice_edit(" CUSTOMER NOT FOUND - CREATE A NEW CUSTOMER(Y/N)?") != 'y') return false;
        customer_screen();
        select_window(header_window);
        copy_text(text, size, customer_rec.number);
    }
}

// False on Escape.
bool take_customer() {
    char text[sizeof picked_key] = "";
    clear_at(1, 19, 6);
    // Customer numbers start at 1: a 0 or a negative number picks from the list instead
    // of offering to create a customer that could never be looked up again.
    const PickField field = header_pick_field(19, -4, customer_list, ListOn::f1_or_no_number);
    for (;;) {
        Picked picked = enter_pick_field(field, text, sizeof text);
        if (picked == Picked::escape) return false;
        if (picked == Picked::from_list && text[0] == '\0') continue;
        put_text_at(1, 19, text);
        if (find_or_make_customer(text, sizeof text)) {
            copy_customer_to_bill();
            return true;
        }
    }
}

void offer_ship_to_edit() {
    if (ask_in_invoice_edit(" DO YOU WANT TO EDIT THE CUSTOMER INFORMATION(Y/N)?") == 'y') ship_to_editor();
    select_window(header_window);
}

void show_header_for_entry() {
    show_ship_to();
    put_fmt_at(6, 5, "TAX RATE: %5.2f", bill_header_rec.tax_rate);
    use_highlight_colour();
    put_text_at(7, 32, new_bill ? "NEW BILL" : "EDIT MODE");
    header_value_colour();
}

// False on Escape.
bool take_date_and_po() {
    BillHeaderRec& bill = bill_header_rec;
    if (new_bill) bill.bill_date = today_date;
    if (edit_date_at(2, 69, &bill.bill_date) == KEY_ESCAPE_CODE) return false;
    char po[sizeof bill.po_number] = "";
    if (!new_bill) std::strcpy(po, bill.po_number);
    if (edit_field_at(3, 69, po, 10) == KEY_ESCAPE_CODE) return false;
    std::strcpy(bill.po_number, po);
    return true;
}

// False when the new bill's header and the company's next number could not be written:
// then neither is, and the number stays free for the next bill.
bool store_new_header() {
    line_row = 1;
    line_seq = 0;
    if (!new_bill) {
        line_count = LAST_LINE_SEQ;
        return true;
    }
    if (int error = store_new_bill()) {
        show_error(error);
        return false;
    }
    line_count = 0;
    return true;
}

bool bill_completed() {
    DialogWindow question({21, 22, 5, 75}, {scheme.C_EDITTXT, scheme.C_SELECT, 0, 1});
    put_text_at(1, 20, "Is This Bill Completed (Y/N)?");
    return ask_yes_no() == 'y';
}

// The header table still stands on this bill: the line area reads only lines and services.
void store_totals() {
    char action[64];
    std::snprintf(action, sizeof action, "%s, AMOUNT %.2f", new_bill ? "BILL COMPLETED" : "BILL CHANGED", bill_total);
    const Confirmation completed{SLOT_BILL_HEADER, bill_header_rec.bill_number, action};
    if (int error = write_confirmed(completed, ERR_UPDATE_BILL_HEADER,
                                    [] { return store_bill_totals(bill_total, tax_total); }))
        show_error(error);
}

void edit_lines_until_complete() {
    do line_area(true);
    while (!bill_completed());
    store_totals();
}

// One bill from the bill number on; false when the operator leaves the screen. The bill
// open for change, or the number offered for a new one, is claimed until the bill is left.
bool one_bill() {
    start_screen();
    if (!take_bill_number()) return false;
    RecordClaim claim;
    if (entry_text[0] != '\0') {
        if (!open_existing_bill(&claim)) return true;
        if (!editable) {
            view_bill();
            return true;
        }
        offer_ship_to_edit();
    } else if (!open_new_bill(&claim) || !take_customer()) {
        return true;
    }
    show_header_for_entry();
    if (!take_date_and_po() || !store_new_header()) return true;
    edit_lines_until_complete();
    return true;
}

struct ShipToField {
    int row;
    const char* label;
    char* text;
    int width;
    bool upper_case;
};

}  // namespace

void bill_entry() {
    ActionScreen screen;
    lines_window = int16_t(screen.open({11, 25, 1, 80}, {scheme.C_EDITTXT, scheme.C_MAINT, 0, 0}));
    header_window = int16_t(screen.open({3, 10, 1, 80}, {scheme.C_HLTTXT, scheme.C_SELECT, 0, 0}));
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER},
                        {BILL_LINE_TABLE, SLOT_BILL_LINE},
                        {SERVICE_TABLE, SLOT_SERVICE},
                        {CUSTOMER_TABLE, SLOT_CUSTOMER},
                        {COMPANY_TABLE, SLOT_COMPANY}};
    while (one_bill()) {
    }
}

void ship_to_editor() {
    BillHeaderRec& bill = bill_header_rec;
    const ShipToField fields[] = {
        {2, " NAME: %s", bill.ship_name, 35, false}, {3, " ADDR: %s", bill.ship_address, 35, false},
        {4, " CITY: %s", bill.ship_city, 25, false}, {5, "STATE: %s", bill.ship_state, 2, true},
        {6, "  ZIP: %s", bill.ship_zip, 10, false},
    };
    DialogWindow window({5, 10, 6, 55}, working_window_look(), "EDIT SHIP TO");
    for (const ShipToField& f : fields) put_fmt_at(f.row, 2, f.label, f.text);
    for (const ShipToField& f : fields) {
        edit_upper_case = f.upper_case;
        if (edit_field_at(f.row, 9, f.text, f.width) == KEY_ESCAPE_CODE) break;
    }
}
