/*
 * Runs the scrolling line area of a bill and the field-by-field editor for one line. The key loop
 * in line_area moves the cursor or starts edit_line, whose steps fill bill_line_rec until
 * write_line stores it together with the header's totals. line_row must keep pointing at the row
 * that shows line_seq, or the operator would edit a different line from the one under the cursor.
 * Lookups and repaints load bill_line_rec as well, so its content lasts only until the next of
 * them.
 */
#include "billing/bill_lines.h"

#include <cstdio>
#include <cstring>

#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "store/all_or_nothing.h"
#include "store/keys.h"
#include "store/pick_field.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/amount_field.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/amounts.h"
#include "values/numbers.h"
#include "values/texts.h"

int32_t current_bill;
double bill_total;
double tax_total;
int16_t line_seq;
int16_t line_count;
int16_t line_row = 1;
int16_t lines_window;
int16_t header_window;

namespace {

constexpr int CURSOR_MARK = 16;
constexpr int CONFIRM_MARK = 17;

// A line without a quantity is plain text: only its description is shown, without code or amounts.
void write_line_row(int row) {
    const BillLineRec& line = bill_line_rec;
    if (line.quantity != 0) {
        put_fmt_at(row, 2, "%7.2f", line.quantity);
        put_text_at(row, 12, line.service_code);
    }
    put_text_at(row, 18, line.description);
    if (line.quantity != 0) {
        if (line.price != 0) put_fmt_at(row, 51, "%7.2f", line.price);
        put_fmt_at(row, 60, "%7.2f", line.tax);
        put_fmt_at(row, 67, "%11.2f", line.extension);
    }
}

// A line that is found is also loaded into bill_line_rec, replacing what was there;
// move_down_after_edit shows it from there.
bool line_is_stored(int16_t seq) { return find_line(current_bill, seq) == 0; }

enum class Step { quantity, service, description, price, tax, confirm, write, abandon };

struct LineEdit {
    int row;
    // Makes write_line change a line instead of adding one and, while old_code is unchanged, keeps
    // the service's defaults off the line.
    bool existing;
    long old_code;
    bool text_only;
    // Set at the service step, which a line with a quantity has to pass before it reaches ask_tax.
    bool taxable;
};

LineEdit start_line_edit(int row) {
    LineEdit e{row, false, 0, false, false};
    if (find_line(current_bill, line_seq) == 0) {
        e.existing = true;
        e.old_code = field_whole_number(bill_line_rec.service_code);
    } else {
        // A new line starts from zeroes, so that nothing of the line last looked up gets into it.
        std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
    }
    return e;
}

// An amount field of the line: a zero amount pre-fills it with nothing when blank_when_zero,
// so the first key starts a new value. False on Escape; a value of 10000 or more is
// refused: it becomes 0 and the field is entered again.
bool edit_line_amount(int row, int col, int clear_width, double* value, bool blank_when_zero, bool* refused) {
    clear_at(row, col, clear_width);
    const char* format = blank_when_zero && *value == 0 ? nullptr : "%7.2f";
    if (edit_amount_at(row, col, 7, value, format) == KEY_ESCAPE_CODE) return false;
    *refused = amount_refused(*value);
    if (*refused) *value = 0;
    return true;
}

Step ask_quantity(LineEdit& e) {
    BillLineRec& line = bill_line_rec;
    bool refused;
    do {
        if (!edit_line_amount(e.row, 2, 8, &line.quantity, true, &refused)) {
            // Escape here drops everything entered since the edit began: the row is shown as the
            // table has it, empty for a new line.
            show_lines(e.row, line_seq, line_seq);
            return Step::abandon;
        }
    } while (refused);
    if (line.quantity == 0) {
        e.text_only = true;
        line.unit[0] = '\0';
        // A stored line turned into text must lose its amounts, or the totals taken from the lines
        // would still count its old extension and tax.
        line.price = line.tax = line.extension = 0;
        clear_at(e.row, 2, 0);
        return Step::description;
    }
    put_fmt_at(e.row, 2, "%7.2f", line.quantity);
    return Step::service;
}

// The service named by the text into service_rec; a number too wide for a service code
// names no service.
bool find_line_service(const char* text) {
    long code = field_whole_number(text);
    char key[24];
    make_service_key(key, sizeof key, code);
    // Measured in the larger buffer first, since strcpy would run past service_code; an equal
    // length is refused too, as the ending zero needs a place.
    if (std::strlen(key) >= sizeof bill_line_rec.service_code) return false;
    std::strcpy(bill_line_rec.service_code, key);
    return find_service(key) == 1;
}

void take_service_defaults(const LineEdit& e) {
    take_service_into_line();
    // The end -1 paints the record in memory; a real sequence would read the stored line back over
    // the new defaults.
    show_lines(e.row, line_seq, -1);
}

Step ask_service(LineEdit& e) {
    const PickField field{e.row, 12, 4, services_list, ListOn::f1_or_empty, header_window, 7, 2};
    for (;;) {
        clear_at(e.row, 12, 6);
        // A quantity entered after a zero one leads through here, which makes a text line a priced
        // one again.
        e.text_only = false;
        char text[sizeof picked_key];
        copy_text(text, sizeof text, bill_line_rec.service_code);
        if (enter_pick_field(field, text, sizeof text) == Picked::escape) return Step::quantity;
        if (text[0] == '\0') continue;
        put_text_at(e.row, 12, text);
        if (!find_line_service(text)) {
            show_error(ERR_SERVICE_NOT_FOUND);
            continue;
        }
        e.taxable = service_rec.taxable == 'Y';
        // A line stored with service 120 keeps its own description and price when 120 is simply
        // confirmed; entering 130 brings in the defaults of 130.
        if (!e.existing || field_whole_number(text) != e.old_code) take_service_defaults(e);
        return Step::description;
    }
}

Step ask_description(const LineEdit& e) {
    clear_at(e.row, 18, 32);
    if (edit_field_at(e.row, 18, bill_line_rec.description, 30) == KEY_ESCAPE_CODE) return Step::quantity;
    return e.text_only ? Step::confirm : Step::price;
}

Step ask_price(const LineEdit& e) {
    BillLineRec& line = bill_line_rec;
    bool refused;
    do {
        if (!edit_line_amount(e.row, 51, 10, &line.price, true, &refused)) return Step::description;
    } while (refused);
    put_fmt_at(e.row, 51, "%7.2f", line.price);
    // Worked out before the tax step, which takes its percentage from it. A changed quantity gets
    // here too, because the steps lead forward through the price again.
    line.extension = line_extension(line.quantity, line.price);
    put_fmt_at(e.row, 67, "%11.2f", line.extension);
    return Step::tax;
}

// At a tax rate of 8 and an extension of 50.00 a taxable line is offered 4.00, which the operator
// may overtype. Coming back to this step offers 4.00 again in place of the typed tax.
Step ask_tax(const LineEdit& e) {
    BillLineRec& line = bill_line_rec;
    bool refused;
    do {
        // The rate is a percentage; a taxable line's tax is worked out again on every entry.
        if (e.taxable) line.tax = line_tax(bill_header_rec.tax_rate, line.extension);
        if (!edit_line_amount(e.row, 60, 7, &line.tax, false, &refused)) return Step::price;
    } while (refused);
    put_fmt_at(e.row, 60, "%7.2f", line.tax);
    put_fmt_at(e.row, 67, "%11.2f", line.extension);
    return Step::confirm;
}

// Keys other than Enter and Escape are ignored. Escape goes back to the last field asked, which
// for a text line is the description.
Step confirm_line(const LineEdit& e) {
    goto_rc(e.row, 79);
    put_char(CONFIRM_MARK);
    int key;
    do key = read_key();
    while (key != KEY_ENTER_CODE && key != KEY_ESCAPE_CODE);
    erase_back();
    if (key == KEY_ENTER_CODE) return Step::write;
    return e.text_only ? Step::description : Step::tax;
}

// The line and the header's totals from the stored lines are written together, so that
// the header on file agrees with its lines at every moment; the running totals are those
// stored. A line the table refused leaves the totals and the row as the table has them.
int write_line(const LineEdit& e) {
    double stored_bill = 0, stored_tax = 0;
    char key[sizeof bill_line_rec.line_key];
    make_sequence_key(key, sizeof key, current_bill, line_seq);
    char action[64];
    std::snprintf(action, sizeof action, "LINE %d %s: %.2f OF %s = %.2f", line_seq + 1,
                  e.existing ? "CHANGED" : "ADDED", bill_line_rec.quantity, bill_line_rec.service_code,
                  bill_line_rec.extension);
    int error = write_confirmed(
        {SLOT_BILL_LINE, key, action}, e.existing ? ERR_UPDATE_BILL_LINE : ERR_WRITE_BILL_LINE,
        [&] { return store_line_and_totals(current_bill, line_seq, e.existing, &stored_bill, &stored_tax); });
    if (error == 0) {
        bill_total = stored_bill;
        tax_total = stored_tax;
        return 1;
    }
    show_error(error);
    show_lines(e.row, line_seq, line_seq);
    return 0;
}

void move_up() {
    if (line_seq < 1) return;
    --line_seq;
    if (line_row == 1)
        scroll_down();
    else
        --line_row;
    // Equal first and end sequences still show one line, as show_lines tests the end only after a
    // row is done.
    show_lines(line_row, line_seq, line_seq);
}

// The cursor goes down only from a stored line, so it never passes the first free
// sequence and no line can be stored behind a gap.
void move_down() {
    if (line_seq + 1 > line_count || !line_is_stored(line_seq)) return;
    ++line_seq;
    if (line_row == LINE_ROWS)
        scroll_up();
    else
        ++line_row;
    show_lines(line_row, line_seq, line_seq);
}

// Called after an abandoned edit too: a stored line is stepped past, while a new line that was not
// written keeps the cursor.
void move_down_after_edit() {
    if (!line_is_stored(line_seq)) return;
    // Taken before the move: going from row 14 to 15 does not scroll, but a test made afterwards
    // would take it for a scroll.
    bool scrolled = line_row == LINE_ROWS;
    if (scrolled)
        scroll_up();
    else
        ++line_row;
    ++line_seq;
    if (line_seq > LAST_LINE_SEQ) {
        show_error(ERR_TOO_MANY_LINES);
        line_seq = LAST_LINE_SEQ;
        --line_row;
        return;
    }
    // The row scrolled in shows the line it now stands for.
    if (scrolled && line_is_stored(line_seq)) show_lines(line_row, line_seq, -1);
}

}  // namespace

void show_lines(int row, int first_seq, int end_seq) {
    int seq = first_seq;
    do {
        clear_at(row, 1, 0);
        if (end_seq >= 0) {
            std::memset(&bill_line_rec, 0, sizeof bill_line_rec);
            if (find_line(current_bill, int16_t(seq)) != 0) {
                // The row is already cleared, so the first free sequence appears as an empty row.
                line_count = int16_t(seq);
                return;
            }
        }
        write_line_row(row);
        ++row;
        ++seq;
    } while (seq < end_seq);
}

// Each step function returns the step to go to next, forward after an entry and back on Escape.
// Escape in the description goes back to the quantity, not to the service.
int edit_line(int row) {
    LineEdit e = start_line_edit(row);
    Step step = Step::quantity;
    for (;;) {
        switch (step) {
        case Step::quantity: step = ask_quantity(e); break;
        case Step::service: step = ask_service(e); break;
        case Step::description: step = ask_description(e); break;
        case Step::price: step = ask_price(e); break;
        case Step::tax: step = ask_tax(e); break;
        case Step::confirm: step = confirm_line(e); break;
        case Step::write: return write_line(e);
        case Step::abandon: return 0;
        }
    }
}

void show_totals() {
    int remembered = current_window;
    select_window(header_window);
    int fg = current_foreground(), bg = current_background();
    set_colour(scheme.C_MUTXT, scheme.C_SELECT);
    // The bill total includes the tax: 108.00 with 8.00 of tax shows 100.00 for the lines.
    put_fmt_at(5, 54, "Lines TOTAL: %11.2f", bill_total - tax_total);
    put_fmt_at(6, 54, "  Tax TOTAL: %11.2f", tax_total);
    put_fmt_at(7, 54, " Bill TOTAL: %11.2f", bill_total);
    set_colour(fg, bg);
    select_window(remembered);
}

void line_area(bool editable) {
    for (;;) {
        // Repeated after each edit; cursor moves change no totals and stay in the inner loop.
        show_totals();
        select_window(lines_window);
        for (;;) {
            goto_rc(line_row, 1);
            put_char(CURSOR_MARK);
            int key = read_key();
            if (key == KEY_ESCAPE_CODE) return;
            erase_back();
            if (key == 0) {
                int code = get_key();
                if (code == KEY_UP) move_up();
                if (code == KEY_DOWN) move_down();
                continue;
            }
            if (!editable) continue;
            // The key that opened the editor is put back, so that the quantity field receives it
            // as its first key.
            unget_key(key);
            edit_line(line_row);
            // The result of edit_line is not needed, as this asks the table whether the line is
            // there.
            move_down_after_edit();
            break;
        }
    }
}
