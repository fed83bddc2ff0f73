// Keys that reach the program although no screen uses them (F11, F12, Shift-Tab, Shift-F1,
// Ctrl and Shift with the cursor keys) are extended keys like any other unused one: the
// bell in a field, nothing in a menu or a pick list.
#include <cstring>
#include <string>
#include <vector>

#include "app/menus.h"
#include "books_fixture.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"

namespace {

const char* const UNUSED_KEYS[] = {
    "{F11}",    "{F12}",      "{ShiftTab}",  "{ShiftF1}",    "{CtrlLeft}", "{CtrlRight}",
    "{CtrlUp}", "{CtrlDown}", "{ShiftLeft}", "{ShiftRight}", "{ShiftUp}",  "{ShiftDown}",
};

std::string all_unused_keys() {
    std::string script;
    for (const char* key : UNUSED_KEYS) script += key;
    return script;
}

using UnusedKeys = BooksTest;

std::vector<std::string> runs;
void run_first() { runs.push_back("first"); }
void run_second() { runs.push_back("second"); }

const MenuItem items[] = {
    {'F', "FIRST", run_first},
    {'S', "SECOND", run_second},
    {0, nullptr, nullptr},
};

// As the first key of a pre-filled field the key takes the old text away, as every
// extended key but Insert does; after that it only rings. The F1 hint does not make
// Shift-F1 end the field.
TEST_F(UnusedKeys, AFieldRingsTheBell) {
    for (const char* key : UNUSED_KEYS) {
        for (bool hint : {false, true}) {
            keys(std::string(key) + "x" + key + "{Enter}");
            char buffer[16] = "abc";
            if (hint) show_f1_hint(1, 3, 1);
            int before = bells();
            EXPECT_EQ(edit_field_at(1, 1, buffer, 5), KEY_ENTER_CODE) << key;
            if (hint) show_f1_hint(0, 3, 1);
            EXPECT_STREQ(buffer, "x") << key;
            EXPECT_EQ(bells() - before, 2) << key;
            EXPECT_EQ(keys_left(), 0) << key;
        }
    }
}

TEST_F(UnusedKeys, AMenuDoesNothing) {
    runs.clear();
    hot_key_colour = scheme.C_HLTTXT;
    keys(all_unused_keys() + "{Enter}{Esc}");
    run_menu(items, 6, 11, scheme.C_MUTXT, scheme.C_MENUS, 1, "TEST");
    EXPECT_EQ(runs, std::vector<std::string>{"first"});  // the bar stayed on the first item
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(keys_left(), 0);
}

TEST_F(UnusedKeys, APickListDoesNothing) {
    add_customer(1, "First");
    add_customer(2, "Second");
    open_table(CUSTOMER_TABLE, SLOT_CUSTOMER, 0);
    keys(all_unused_keys() + "{Enter}");
    customer_list();
    close_table(SLOT_CUSTOMER);
    EXPECT_STREQ(picked_key, "   1");
    EXPECT_EQ(bells(), 0);
    EXPECT_EQ(keys_left(), 0);
}

}  // namespace
