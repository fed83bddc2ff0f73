#include "maint/company_maintenance.h"

#include <cstdio>
#include <cstring>

#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/name_field.h"
#include "ui/screen.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

constexpr int16_t LAST_FORMS_TYPE = 2;

struct TextField {
    int row;
    int width;
    char* text;
    bool upper_case;
};

void write_labels() {
    use_label_colour();
    put_text_at(2, 1, "COMPANY CODE:");
    put_text_at(4, 1, " Name:");
    put_text_at(5, 1, " Addr:");
    put_text_at(6, 1, " City:");
    put_text_at(7, 1, "State:");
    put_text_at(8, 1, "  Zip:");
    put_text_at(10, 1, " Msg1:");
    put_text_at(11, 1, " Msg2:");
    put_text_at(12, 1, " Msg3:");
    put_text_at(13, 1, " Msg4:");
    put_text_at(15, 1, " Next Bill Number:");
    put_text_at(16, 1, "       Forms Type:      (0=PlainPaper 1=DM Form1 2=DM Form2)");
    put_text_at(17, 1, "        Data Path:");
}

void show_company(bool existing) {
    use_value_colour();
    put_text_at(2, 16, company_rec.code);
    if (!existing) return;
    put_text_at(4, 8, company_rec.name);
    put_text_at(5, 8, company_rec.address);
    put_text_at(6, 8, company_rec.city);
    put_text_at(7, 8, company_rec.state);
    put_text_at(8, 8, company_rec.zip);
    put_text_at(10, 8, company_rec.message1);
    put_text_at(11, 8, company_rec.message2);
    put_text_at(12, 8, company_rec.message3);
    put_text_at(13, 8, company_rec.message4);
    put_fmt_at(15, 20, "%ld", long(company_rec.next_bill_number));
    put_fmt_at(16, 20, "%d", company_rec.forms_type);
    put_text_at(17, 20, company_rec.data_path);
}

// The company record is never deleted: the only company is the active one.
void refuse_delete(bool existing, const CompanyRec& active) {
    if (!existing) return;
    bool active_one = same_text_ignoring_case(company_rec.code, active.code);
    show_error(active_one ? ERR_DELETE_ACTIVE_COMPANY : ERR_NOT_IMPLEMENTED);
}

bool edit_address_and_messages() {
    const TextField fields[] = {
        {5, 35, company_rec.address, false},   {6, 25, company_rec.city, false},
        {7, 2, company_rec.state, true},       {8, 10, company_rec.zip, false},
        {10, 40, company_rec.message1, false}, {11, 40, company_rec.message2, false},
        {12, 40, company_rec.message3, false}, {13, 40, company_rec.message4, false},
    };
    for (const TextField& field : fields) {
        edit_upper_case = field.upper_case;
        if (edit_field_at(field.row, 8, field.text, field.width) == KEY_ESCAPE_CODE) return false;
    }
    return true;
}

bool edit_next_bill_number() {
    for (;;) {
        clear_at(15, 20, 0);
        char text[24];
        std::snprintf(text, sizeof text, "%ld", long(company_rec.next_bill_number));
        if (edit_field(text, -5) == KEY_ESCAPE_CODE) return false;
        company_rec.next_bill_number = int32_t(field_whole_number(text));
        if (company_rec.next_bill_number >= FIRST_BILL_NUMBER && company_rec.next_bill_number <= LAST_BILL_NUMBER)
            return true;
        show_error(ERR_BILL_NUMBER_RANGE);
    }
}

bool edit_forms_type() {
    for (;;) {
        clear_at(16, 20, 5);
        char text[24];
        std::snprintf(text, sizeof text, "%d", company_rec.forms_type);
        if (edit_field(text, -2) == KEY_ESCAPE_CODE) return false;
        company_rec.forms_type = int16_t(field_whole_number(text));
        if (company_rec.forms_type <= LAST_FORMS_TYPE) return true;
    }
}

// The next bill number moves on while the screen is open, as other programs store bills;
// unless the clerk typed another one, the record keeps the number stored when it is
// written, read again in the write's transaction.
void write_company(bool existing, int32_t next_bill_shown) {
    const bool number_typed = !existing || company_rec.next_bill_number != next_bill_shown;
    char action[64];
    std::snprintf(action, sizeof action, "COMPANY %s", existing ? "CHANGED" : "ADDED");
    if (number_typed)
        std::snprintf(action, sizeof action, "COMPANY %s, NEXT BILL %ld", existing ? "CHANGED" : "ADDED",
                      long(company_rec.next_bill_number));
    int error = write_confirmed({SLOT_COMPANY, company_rec.code, action}, ERR_WRITE_COMPANY, [&] {
        if (!number_typed) {
            const CompanyRec typed = company_rec;
            if (find_key(SLOT_COMPANY, typed.code) != 0) return int(ERR_WRITE_COMPANY);
            get_company();
            const int32_t stored = company_rec.next_bill_number;
            company_rec = typed;
            company_rec.next_bill_number = stored;
        }
        put_company();
        return existing ? update_record(SLOT_COMPANY) : insert_record(SLOT_COMPANY);
    });
    if (error != 0) show_error(ERR_WRITE_COMPANY);
}

// One pass over the record; false once the screen is to be left: after Escape at the
// name or after the write.
bool one_pass(const CompanyRec& active) {
    use_label_colour();
    clear_window();
    write_labels();
    bool existing = read_company_record();
    const int32_t next_bill_shown = company_rec.next_bill_number;
    show_company(existing);
    NameEntry name = edit_name_at(4, 8, company_rec.name, 35);
    if (name == NameEntry::escape) return false;
    if (name == NameEntry::delete_word) {
        refuse_delete(existing, active);
        return true;
    }
    if (!edit_address_and_messages() || !edit_next_bill_number() || !edit_forms_type()) return true;
    write_company(existing, next_bill_shown);
    return false;
}

// The desktop's first row names the company; it shows a new name as soon as the screen
// is left, not only at the main loop's next pass.
void show_name_on_desktop() {
    select_window(0);
    set_colour(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    clear_at(1, 2, int(sizeof company_rec.name) - 1);
    put_text_at(1, 2, company_rec.name);
}

}  // namespace

// The company record is claimed for the whole screen; when another program has it, the
// screen does not open.
void company_maintenance() {
    RecordClaim claim;
    if (!claim.take_or_refuse(SLOT_COMPANY, 0)) return;
    ActionScreen screen("Company Maintenance", {5, 23, 5, 70});
    ActionTables tables{{COMPANY_TABLE, SLOT_COMPANY}};
    const CompanyRec active = company_rec;
    while (one_pass(active)) {
    }
    reload_company(active);
    tables.close();
    screen.close();
    show_name_on_desktop();
}
