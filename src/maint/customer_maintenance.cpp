/*
 * Runs the customer screen, either in a loop that asks for customer numbers or for the one
 * customer bill entry has put in customer_rec. Each pass claims the number, loads or starts the
 * record, lets the operator edit it field by field in customer_rec, and writes it at the end.
 * Until then nothing reaches the table, so Escape in a field abandons the changes. CustomerScreen
 * carries the proposed number and the address defaults from one pass to the next.
 */
#include "maint/customer_maintenance.h"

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

// Where the "Press F1 for SELECTIONS" hint stands while a field offers a pick list.
constexpr int HINT_ROW = 1;
constexpr int HINT_COL = 2;

// What one_customer tells the loop in customer_screen: top runs another pass, leave ends the
// screen.
enum class Step { top, leave };

struct CustomerScreen {
    bool called = false;  // bill entry asked for this one customer
    int16_t number = 0;
    bool is_new = false;
    // 0 means no number is proposed; otherwise the number prompt starts with this one.
    int16_t next_number = 0;
    // City, state and zip offered for a new customer: the company's at first, then those of the
    // customer last handed to write_customer. Each buffer holds the field's typed width plus the
    // ending zero, here 25 + 1.
    char default_city[26];
    char default_state[3];
    char default_zip[11];
};

struct Label {
    int row, col;
    const char* text;
};

const Label labels[] = {
    {2, 1, "Customer Number:"},
    {4, 1, " Name:"},
    {5, 1, " Addr:"},
    {6, 1, " City:"},
    {7, 1, "State:"},
    {8, 1, "  Zip:"},
    {9, 1, "Phone:"},
    {11, 1, "Tax Rate (%):"},
    {12, 1, "Repeat Service Code:"},
    {13, 1, "Repeat Service Amt.:"},
    {14, 1, "    Repeat Quantity:"},
};

void draw_labels() {
    use_label_colour();
    clear_window();
    for (const Label& label : labels) put_text_at(label.row, label.col, label.text);
    use_value_colour();
}

PickField pick_field(int row, int col, void (*list)(), ListOn list_on) {
    return PickField{row, col, -4, list, list_on, -1, HINT_ROW, HINT_COL};
}

// The number prompt of menu mode; false when the operator leaves the screen.
bool ask_number(CustomerScreen* screen) {
    char text[32] = "";
    if (screen->next_number != 0) std::snprintf(text, sizeof text, "%d", screen->next_number);
    if (enter_pick_field(pick_field(2, 18, customer_list, ListOn::f1_or_empty), text, sizeof text) == Picked::escape)
        return false;
    long value = field_whole_number(text);
    // The range is tested on the long value, before narrowing: 70000 cast straight to 16 bits
    // would turn into 4464, another customer's number. Here it becomes 0, and one_customer asks
    // again.
    screen->number = int16_t(value >= FIRST_CUSTOMER_NUMBER && value <= LAST_CUSTOMER_NUMBER ? value : 0);
    return true;
}

// Returns nullptr for an empty or unknown code. On success the service is also left in
// service_rec, which ask_repeat_service uses for the price, and the returned text lives in that
// record, so the next service read replaces it.
const char* service_description(const char* code) {
    if (code[0] == '\0' || find_key(SLOT_SERVICE, code) != 0) return nullptr;
    get_service();
    return service_rec.description;
}

void show_stored_values() {
    put_text_at(4, 8, customer_rec.name);
    put_text_at(5, 8, customer_rec.address);
    put_text_at(6, 8, customer_rec.city);
    put_text_at(7, 8, customer_rec.state);
    put_text_at(8, 8, customer_rec.zip);
    put_text_at(9, 8, customer_rec.phone);
    put_fmt_at(11, 16, "%4.2f", customer_rec.tax_rate);
    put_text_at(12, 24, customer_rec.repeat_service_code);
    if (const char* description = service_description(customer_rec.repeat_service_code))
        put_text_at(12, 30, description);
    put_fmt_at(13, 24, "%7.2f", customer_rec.repeat_amount);
    put_fmt_at(14, 24, "%7.2f", customer_rec.repeat_quantity);
}

// Sets is_new, on which the later steps rely for their defaults and for the choice between insert
// and update.
void find_or_start_customer(CustomerScreen* screen) {
    make_customer_key(customer_rec.number, sizeof customer_rec.number, screen->number);
    put_text_at(2, 18, customer_rec.number);
    screen->is_new = find_key(SLOT_CUSTOMER, customer_rec.number) != 0;
    if (!screen->is_new) {
        get_customer();
    } else {
        char number[6];
        // The key is saved around the clearing because the display, the write and the deletion all
        // take the number from customer_rec.
        std::memcpy(number, customer_rec.number, sizeof number);
        std::memset(&customer_rec, 0, sizeof customer_rec);
        std::memcpy(customer_rec.number, number, sizeof number);
    }
    use_highlight_colour();
    put_text_at(3, 8, screen->is_new ? "NEW CUSTOMER" : "EDIT CUSTOMER");
    use_value_colour();
    if (!screen->is_new) show_stored_values();
}

// Address to phone; false on Escape.
bool ask_address(const CustomerScreen& screen) {
    if (edit_field_at(5, 8, customer_rec.address, 35) == KEY_ESCAPE_CODE) return false;
    // Each default is put in just before its field is edited, so the operator can accept it or
    // type over it. A stored customer keeps its own values.
    if (screen.is_new) std::strcpy(customer_rec.city, screen.default_city);
    if (edit_field_at(6, 8, customer_rec.city, 25) == KEY_ESCAPE_CODE) return false;
    if (screen.is_new) std::strcpy(customer_rec.state, screen.default_state);
    edit_upper_case = true;
    if (edit_field_at(7, 8, customer_rec.state, 2) == KEY_ESCAPE_CODE) return false;
    if (screen.is_new) std::strcpy(customer_rec.zip, screen.default_zip);
    if (edit_field_at(8, 8, customer_rec.zip, 10) == KEY_ESCAPE_CODE) return false;
    return edit_field_at(9, 8, customer_rec.phone, 14) != KEY_ESCAPE_CODE;
}

bool ask_tax_rate(const CustomerScreen& screen) {
    return edit_amount_at(11, 16, 4, &customer_rec.tax_rate, screen.is_new ? nullptr : "%4.2f") != KEY_ESCAPE_CODE;
}

// Tells one_customer whether the amount and quantity are still to be asked: without_service skips
// both and goes straight to the write.
enum class RepeatResult { with_service, without_service, escape };

// Repeats until the code names a service on file, is empty or 0, or the operator escapes. On
// with_service the service stands in service_rec.
RepeatResult ask_repeat_service(const CustomerScreen& screen) {
    const PickField field = pick_field(12, 24, services_list, ListOn::f1);
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, "%s", screen.is_new ? "0" : customer_rec.repeat_service_code);
        Picked picked = enter_pick_field(field, text, sizeof text);
        if (picked == Picked::escape) return RepeatResult::escape;
        // Coming back from the list with an empty text asks again, rather than counting as a
        // customer without repeat service.
        if (picked == Picked::from_list && text[0] == '\0') continue;
        if (text[0] == '\0' || field_whole_number(text) == 0) {
            customer_rec.repeat_amount = 0;
            customer_rec.repeat_quantity = 0;
            return RepeatResult::without_service;
        }
        // The length is tested before the copy below, which needs room for the text and its ending
        // zero.
        if (std::strlen(text) >= sizeof customer_rec.repeat_service_code) {
            show_error(ERR_SERVICE_NOT_FOUND);
            continue;
        }
        std::strcpy(customer_rec.repeat_service_code, text);
        const char* description = service_description(customer_rec.repeat_service_code);
        if (!description) {
            show_error(ERR_SERVICE_NOT_FOUND);
            continue;
        }
        // A description shown earlier may be longer than the new one, so its place is cleared
        // first.
        clear_at(12, 30, 36);
        put_text_at(12, 30, description);
        // A new customer is offered the service's list price; a stored one keeps the amount agreed
        // before. That amount, not the service's price, is what make_repeat_bill charges.
        if (screen.is_new) customer_rec.repeat_amount = service_rec.price;
        return RepeatResult::with_service;
    }
}

// Neither 0 nor above the limit; a refused amount is offered again as typed.
bool ask_repeat_amount() {
    for (;;) {
        clear_at(13, 24, 8);
        if (edit_amount_at(13, 24, 9, &customer_rec.repeat_amount, "%7.2f") == KEY_ESCAPE_CODE) return false;
        if (customer_rec.repeat_amount == 0)
            show_error(ERR_ZERO_VALUE);
        else if (!amount_refused(customer_rec.repeat_amount))
            return true;
    }
}

bool ask_repeat_quantity(const CustomerScreen& screen) {
    for (;;) {
        clear_at(14, 24, 8);
        // The 1 is set again on every turn, so a new customer whose 0 was refused is offered 1
        // once more.
        if (screen.is_new) customer_rec.repeat_quantity = 1;
        if (edit_amount_at(14, 24, 7, &customer_rec.repeat_quantity, "%5.2f") == KEY_ESCAPE_CODE) return false;
        if (customer_rec.repeat_quantity != 0) return true;
        show_error(ERR_ZERO_VALUE);
    }
}

// Inserts or updates according to is_new, as find_or_start_customer found it. The claim held by
// one_customer must still stand.
void write_customer(CustomerScreen* screen) {
    const Confirmation written{SLOT_CUSTOMER, customer_rec.number,
                               screen->is_new ? "CUSTOMER ADDED" : "CUSTOMER CHANGED"};
    int error = write_confirmed(written, ERR_WRITE_CUSTOMER, [&] {
        put_customer();
        return screen->is_new ? insert_record(SLOT_CUSTOMER) : update_record(SLOT_CUSTOMER);
    });
    if (error != 0)
        show_error(ERR_WRITE_CUSTOMER);
    else
        screen->next_number = int16_t(field_whole_number(customer_rec.number) + 1);
    std::strcpy(screen->default_city, customer_rec.city);
    std::strcpy(screen->default_state, customer_rec.state);
    std::strcpy(screen->default_zip, customer_rec.zip);
}

// Reads through the bill headers until one names the customer, so a customer without bills costs a
// pass over the whole table.
bool has_bills(const char* number) {
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER}};
    bool found = false;
    for_each_record(SLOT_BILL_HEADER, [&] {
        found = same_text_ignoring_case(bill_header_rec.customer_number, number);
        return !found;
    });
    return found;
}

// A customer named by any bill cannot go: the bills must keep their customer. The bills
// are looked at inside the deletion's transaction, so that a bill another program has
// just stored for the customer is seen.
void delete_customer(const CustomerScreen& screen) {
    beep();
    use_highlight_colour();
    put_text_at(16, 2, "Delete This Customer (Y/N)?");
    int answer = ask_yes_no();
    if (answer != 'y') return;
    clear_at(16, 1, 0);
    // A new customer has no record on file, so there is nothing to delete and the next pass simply
    // clears the entry.
    if (screen.is_new) return;
    // As a value other than 0 it ends the transaction like an error, yet lets the code below show
    // the reason instead of a write error.
    constexpr int KEPT_FOR_ITS_BILLS = -1;  // the transaction ends with nothing written
    const Confirmation deleted{SLOT_CUSTOMER, customer_rec.number, "CUSTOMER DELETED"};
    int error = write_confirmed(deleted, ERR_WRITE_CUSTOMER, [&] {
        if (has_bills(customer_rec.number)) return KEPT_FOR_ITS_BILLS;
        // delete_record is given no key: the customer table must still stand on the record found
        // by find_or_start_customer.
        return delete_record(SLOT_CUSTOMER) == 0 ? 0 : int(ERR_WRITE_CUSTOMER);
    });
    if (error == KEPT_FOR_ITS_BILLS) {
        beep();
        put_text_at(16, 2, "$$ CUSTOMER HAS ASSOCIATED ITEMS - CANNOT DELETE $$");
    } else if (error != 0) {
        show_error(error);
        return;
    } else {
        put_text_at(16, 10, "** CUSTOMER DELETED **");
    }
    // Waits for a key so that the message can be read before the next pass clears the window.
    read_key();
}

// One customer from the top of the screen; says whether the screen goes on. The customer
// is claimed from its number on, new or stored, until the pass ends.
Step one_customer(CustomerScreen* screen) {
    draw_labels();
    std::memset(&customer_rec, 0, sizeof customer_rec);
    if (!screen->called) {
        if (!ask_number(screen)) return Step::leave;
        if (screen->number == 0) return Step::top;
    }
    RecordClaim claim;
    // The claim comes before the record is read, so the values edited are those on file while it
    // is held. When it is refused, a called screen leaves, since another pass would try the same
    // number; in menu mode the operator can choose another one.
    if (!claim.take_or_refuse(SLOT_CUSTOMER, screen->number)) return screen->called ? Step::leave : Step::top;
    find_or_start_customer(screen);
    NameEntry name = edit_name_at(4, 8, customer_rec.name, 35);
    if (name == NameEntry::escape) return screen->called ? Step::leave : Step::top;
    if (name == NameEntry::delete_word) {
        delete_customer(*screen);
        return Step::top;
    }
    if (!ask_address(*screen) || !ask_tax_rate(*screen)) return Step::top;
    RepeatResult repeat = ask_repeat_service(*screen);
    if (repeat == RepeatResult::escape) return Step::leave;
    // The amount is asked before the quantity, and Escape at either drops the whole entry.
    if (repeat == RepeatResult::with_service && (!ask_repeat_amount() || !ask_repeat_quantity(*screen)))
        return Step::top;
    write_customer(screen);
    return screen->called ? Step::leave : Step::top;
}

}  // namespace

// The number in customer_rec serves as the argument: empty means menu mode, anything else is the
// customer to open. It is read here, before the first pass clears the record.
void customer_screen() {
    CustomerScreen screen;
    screen.called = customer_rec.number[0] != '\0';
    ActionScreen windows("Customer Maintenance", {8, 23, 5, 65});
    // Called from bill entry, the screen works on bill entry's tables.
    ActionTables tables;
    if (screen.called) {
        long number = field_whole_number(customer_rec.number);
        // Tested before the narrowing to 16 bits, and before any table is searched.
        if (number < FIRST_CUSTOMER_NUMBER || number > LAST_CUSTOMER_NUMBER) return;  // never a key outside them
        screen.number = int16_t(number);
    } else {
        tables.take(CUSTOMER_TABLE, SLOT_CUSTOMER);
        tables.take(SERVICE_TABLE, SLOT_SERVICE);
    }
    // company_rec must already hold the active company, whose city, state and zip become the first
    // defaults.
    std::strcpy(screen.default_city, company_rec.city);
    std::strcpy(screen.default_state, company_rec.state);
    std::strcpy(screen.default_zip, company_rec.zip);
    while (one_customer(&screen) == Step::top) {
    }
}

void customer_maintenance() {
    // A number left in the record by earlier work would make customer_screen take this for a call
    // from bill entry.
    customer_rec.number[0] = '\0';
    customer_screen();
}
