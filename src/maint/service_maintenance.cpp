#include "maint/service_maintenance.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/keys.h"
#include "store/pick_field.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/amount_field.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/name_field.h"
#include "ui/screen.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

constexpr int CODE_WIDTH = 3;
constexpr int ENTRY_SIZE = 31;

void write_labels() {
    use_label_colour();
    put_text_at(2, 1, "    Service Code:");
    put_text_at(4, 1, "     Description:");
    put_text_at(5, 1, "   Taxable (Y/N):");
    put_text_at(6, 1, " Unit of Measure:");
    put_text_at(7, 1, "     Sales Price:");
    put_text_at(8, 1, "            Cost:");
}

// False when the screen is to end (Escape) or nothing usable was given; on success code
// holds the service's key.
bool enter_code(char (&code)[sizeof ServiceRec::code], bool* leave) {
    char text[ENTRY_SIZE] = "";
    use_value_colour();
    const PickField field{2, 19, -CODE_WIDTH, services_list, ListOn::f1_or_empty, -1, 1, 2};
    Picked picked = enter_pick_field(field, text, sizeof text);
    *leave = picked == Picked::escape;
    if (*leave || text[0] == '\0') return false;
    long value = field_whole_number(text);
    if (value < FIRST_SERVICE_CODE) {
        show_error(ERR_SERVICE_CODE_RANGE);
        return false;
    }
    make_service_key(code, sizeof code, value);
    return true;
}

// True for a stored service, now in the instance; a new one starts with empty texts,
// zero amounts and not taxable.
bool find_or_start_service(const char (&code)[sizeof ServiceRec::code]) {
    if (find_key(SLOT_SERVICE, code) == 0) {
        get_service();
        return true;
    }
    std::memset(&service_rec, 0, sizeof service_rec);
    std::memcpy(service_rec.code, code, sizeof code);
    service_rec.taxable = 'N';
    return false;
}

void show_service(bool existing) {
    use_highlight_colour();
    put_text_at(3, 8, existing ? "EDIT SERVICE" : "NEW SERVICE");
    if (!existing) return;
    use_value_colour();
    put_text_at(4, 19, service_rec.description);
    put_fmt_at(5, 19, "%c", service_rec.taxable);
    put_text_at(6, 19, service_rec.unit);
    put_fmt_at(7, 19, "%7.2f", service_rec.price);
    put_fmt_at(8, 19, "%7.2f", service_rec.cost);
}

bool edit_taxable() {
    for (;;) {
        clear_at(5, 19, 4);
        char text[ENTRY_SIZE];
        std::snprintf(text, sizeof text, "%c", service_rec.taxable);
        edit_upper_case = true;
        if (edit_field(text, 1) == KEY_ESCAPE_CODE) return false;
        int answer = std::toupper(static_cast<unsigned char>(text[0]));
        if (answer == 'Y' || answer == 'N') {
            service_rec.taxable = int16_t(answer);
            return true;
        }
    }
}

bool edit_unit() {
    edit_upper_case = true;
    return edit_field_at(6, 19, service_rec.unit, 3) != KEY_ESCAPE_CODE;
}

// A new service's amount fields start empty, an existing one's show the amount.
bool edit_amount_row(int row, double* amount, bool existing) {
    clear_at(row, 19, 0);
    return edit_amount_at(row, 19, 7, amount, existing ? "%7.2f" : nullptr) != KEY_ESCAPE_CODE;
}

bool edit_price(bool existing) {
    for (;;) {
        if (!edit_amount_row(7, &service_rec.price, existing)) return false;
        if (!amount_refused(service_rec.price)) return true;
        service_rec.price = 0;
    }
}

// A cost that is too large sends the operator back to the price.
bool edit_price_and_cost(bool existing) {
    for (;;) {
        if (!edit_price(existing)) return false;
        if (!edit_amount_row(8, &service_rec.cost, existing)) return false;
        if (!amount_refused(service_rec.cost)) return true;
        service_rec.cost = 0;
    }
}

void write_service(bool existing) {
    char action[64];
    std::snprintf(action, sizeof action, "SERVICE %s, PRICE %.2f COST %.2f", existing ? "CHANGED" : "ADDED",
                  service_rec.price, service_rec.cost);
    int error = write_confirmed({SLOT_SERVICE, service_rec.code, action}, ERR_WRITE_SERVICE, [&] {
        put_service();
        return existing ? update_record(SLOT_SERVICE) : insert_record(SLOT_SERVICE);
    });
    if (error != 0) show_error(ERR_WRITE_SERVICE);
}

bool used_on_bill_lines() {
    ActionTables tables{{BILL_LINE_TABLE, SLOT_BILL_LINE}};
    bool used = false;
    for_each_record(SLOT_BILL_LINE, [&] {
        used = same_text_ignoring_case(bill_line_rec.service_code, service_rec.code);
        return !used;
    });
    return used;
}

// The bill lines are looked at inside the deletion's transaction, so that a line another
// program has just stored with the service is seen.
void delete_service(bool existing) {
    beep();
    use_highlight_colour();
    put_text_at(10, 2, "Delete This SERVICE (Y/N)?");
    int answer = ask_yes_no();
    clear_at(10, 1, 0);
    if (answer != 'y' || !existing) return;
    constexpr int KEPT_FOR_ITS_LINES = -1;  // the transaction ends with nothing written
    int error = write_confirmed({SLOT_SERVICE, service_rec.code, "SERVICE DELETED"}, ERR_UPDATE_SERVICE, [] {
        if (used_on_bill_lines()) return KEPT_FOR_ITS_LINES;
        return delete_record(SLOT_SERVICE) == 0 ? 0 : int(ERR_UPDATE_SERVICE);
    });
    if (error == KEPT_FOR_ITS_LINES) {
        beep();
        put_text_at(10, 2, "$$ SERVICE HAS ASSOCIATED ITEMS - CANNOT DELETE $$");
    } else if (error != 0) {
        show_error(error);
        return;
    } else {
        put_text_at(10, 10, "** SERVICE DELETED **");
    }
    read_key();
}

// The fields after the code, in their fixed order; Escape in any of them drops the service.
void edit_service(bool existing) {
    use_value_colour();
    NameEntry description = edit_name_at(4, 19, service_rec.description, 30);
    if (description == NameEntry::escape) return;
    if (description == NameEntry::delete_word) {
        delete_service(existing);
        return;
    }
    if (!edit_taxable() || !edit_unit() || !edit_price_and_cost(existing)) return;
    write_service(existing);
}

// One service from the code prompt on; false when the operator leaves the screen. The
// service is claimed from its code on, new or stored, until the pass ends.
bool one_service() {
    use_label_colour();
    clear_window();
    write_labels();
    char code[sizeof ServiceRec::code];
    bool leave = false;
    if (!enter_code(code, &leave)) return !leave;
    RecordClaim claim;
    if (!claim.take_or_refuse(SLOT_SERVICE, int32_t(field_whole_number(code)))) return true;
    bool existing = find_or_start_service(code);
    show_service(existing);
    edit_service(existing);
    return true;
}

}  // namespace

void service_maintenance() {
    ActionScreen screen("Service Maintenance", {13, 22, 5, 65});
    ActionTables tables{{SERVICE_TABLE, SLOT_SERVICE}};
    while (one_service()) {
    }
}
