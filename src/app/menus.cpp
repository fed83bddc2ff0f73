/*
 * Runs a menu from a table of items and defines the program's five menus that way. run_menu has
 * lay_out turn the table into a bar list and a string of hot keys, opens a window sized to fit,
 * then loops: read a key, move the bar, run the chosen action, draw the frame again. A submenu is
 * itself an action, so menus nest by ordinary calls, and closing one returns to the loop of the
 * menu that opened it. The main menu has to open first, because it sets the hot_key_colour the
 * others use.
 */
#include "app/menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/main.h"
#include "billing/bill_entry.h"
#include "billing/credit_bills.h"
#include "billing/receipt_editing.h"
#include "billing/receipts.h"
#include "billing/repeat_billing.h"
#include "maint/company_maintenance.h"
#include "maint/customer_maintenance.h"
#include "maint/service_maintenance.h"
#include "reports/aging.h"
#include "reports/income_distribution.h"
#include "reports/invoices.h"
#include "reports/lists.h"
#include "reports/period_reports.h"
#include "reports/receipt_reports.h"
#include "reports/statements.h"
#include "store/company.h"
#include "ui/bar_list.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "utils/purge.h"
#include "utils/system_status.h"

int16_t hot_key_colour;

namespace {

// One index means the same item in items, keys and list.rows; that is how the position of a hot
// key in keys selects its bar row.
struct MenuLayout {
    const MenuItem* items;
    int count;
    char keys[MENU_MAX_ITEMS + 1];  // the hot keys in item order
    BarList list;                   // the labels from row 2, column 3, the bar as wide as the longest
    int window;
    int style;
    const char* title;
    int fg, bg;
};

// The first place where the key stands in the label: O in "REPORTS MENU" gives 3. A label without
// its letter gives 0, so its first character takes the accent.
int key_position(const MenuItem& item) {
    const char* found = std::strchr(item.label, item.key);
    return found ? int(found - item.label) : 0;
}

// Each label's hot-key letter is the accent of its row, in the hot-key colour.
void lay_out(MenuLayout* menu, const MenuItem* items, int fg, int bg) {
    menu->items = items;
    menu->count = 0;
    menu->fg = fg;
    menu->bg = bg;
    menu->list = BarList{{}, 2, 3, 3, 0, fg, bg, hot_key_colour, read_key};
    while (menu->count < MENU_MAX_ITEMS && items[menu->count].key != 0) {
        const MenuItem& item = items[menu->count];
        menu->list.bar_width = std::max(menu->list.bar_width, int(std::strlen(item.label)));
        menu->list.rows.push_back(BarRow{item.label, key_position(item)});
        menu->keys[menu->count] = char(item.key);
        ++menu->count;
    }
    // run_menu searches keys with strchr, which needs the terminator.
    menu->keys[menu->count] = '\0';
}

// While an action runs its menu's frame shows in the plain menu colours. It starts from
// the company record as stored now.
void run_item(const MenuLayout& menu, int s) {
    frame_window(menu.window, menu.style, menu.title, menu.fg, menu.bg);
    refresh_company();
    menu.items[s].action();
}

}  // namespace

// Enter runs the item under the bar, a hot key moves the bar to its item and runs it; an
// item without action closes the menu like Escape. Other keys are ignored.
void run_menu(const MenuItem* items, int row, int col, int fg, int bg, int style, const char* title) {
    MenuLayout menu;
    lay_out(&menu, items, fg, bg);
    menu.style = style;
    menu.title = title;
    // The main menu, with 10 items from row 7 and a longest label of 23 characters from column 12,
    // gets rows 7 to 18 and columns 12 to 39.
    menu.window = open_window(row, row + menu.count + 1, col, col + menu.list.bar_width + 4, fg, bg, 1, 1);
    frame_window(menu.window, style, title, hot_key_colour, bg);
    draw_bar_rows(menu.list);
    for (;;) {
        // Brings back the hot-key colour after run_item has left the frame in the plain one.
        frame_window(menu.window, style, title, hot_key_colour, bg);
        select_window(menu.window);
        // Upper case, so that a small letter also finds its hot key.
        int key = std::toupper(read_bar_list(&menu.list).key);
        if (key == KEY_ESCAPE_CODE) break;
        // Key 0 must stay out of the search: strchr would match the terminator of keys and give a
        // position past the last item.
        const char* hot = key != 0 && key != KEY_ENTER_CODE ? std::strchr(menu.keys, key) : nullptr;
        if (hot) select_bar_row(&menu.list, int(hot - menu.keys));
        if (key != KEY_ENTER_CODE && !hot) continue;
        const int s = menu.list.selected;
        if (!items[s].action) break;
        run_item(menu, s);
    }
    close_window(menu.window);
}

// Hot keys must differ within a table, as the search stops at the first match. The closing entry
// with key 0 is what stops lay_out in a table shorter than MENU_MAX_ITEMS.
const MenuItem main_menu_items[] = {
    {'B', "BILL ENTER/EDIT", bill_entry},
    {'R', "RECEIPTS \x10", receipts_menu},
    {'P', "PRINT/REPRINT BILLS", invoice_printing},
    {'S', "STATEMENTS", statements},
    {'C', "SELECT COMPANY", select_company},
    {'G', "GENERATE REPEAT BILLING", generate_repeat_bills},
    {'M', "MAINTENANCE MENU \x10", maintenance_menu},
    {'O', "REPORTS MENU \x10", reports_menu},
    {'U', "UTILITIES MENU \x10", utilities_menu},
    {'X', "EXIT TO DOS", exit_to_dos},
    {0, nullptr, nullptr},
};

const MenuItem receipts_menu_items[] = {
    {'R', "RECEIPTS FROM CUSTOMERS", enter_receipts},
    {'E', "EDIT RECEIPTS", adjust_receipts},
    {'A', "APPLY CREDIT BILLS", credit_bill_application},
    {0, nullptr, nullptr},
};

const MenuItem maintenance_menu_items[] = {
    {'C', "CUSTOMER MAINTENANCE", customer_maintenance},
    {'S', "SERVICES MAINTENANCE", service_maintenance},
    {'O', "COMPANY MAINTENANCE", company_maintenance},
    {0, nullptr, nullptr},
};

const MenuItem reports_menu_items[] = {
    {'A', "AGING REPORT", aging_report},
    {'B', "PERIOD BILLING REPORT", period_billing_report},
    {'C', "CUSTOMER LIST", customer_list_report},
    {'S', "SERVICES LIST", services_list_report},
    {'R', "CUSTOMER REVIEW", customer_review},
    {'I', "INCOME DISTRIBUTION", income_distribution_report},
    {'E', "RECEIPT ACTIVITY", receipt_activity_report},
    {'D', "CREDIT ALLOCATION REPORT", credit_allocation_report},
    {'T', "TAX BILLED REPORT", tax_billed_report},
    {'O', "COMPANY LIST", company_list_report},
    {0, nullptr, nullptr},
};

const MenuItem utilities_menu_items[] = {
    {'S', "SYSTEM STATUS", system_status},
    {'P', "PURGE OLD BILLS", purge_old_bills},
    {'M', "MARK BILLS AS PRINTED", mark_bills_printed},
    {'C', "CLEAR BILLS AND CUSTOMER TOTALS", clear_bill_balances},
    {0, nullptr, nullptr},
};

// Escape returns to billing_program, whose loop redraws the desktop and opens this menu again
// while a company is loaded; EXIT TO DOS is the item that ends the run.
void billing_main_menu() {
    // Read at each opening, by which time start-up has applied BILL.INI to the scheme.
    hot_key_colour = scheme.C_HLTTXT;
    run_menu(main_menu_items, 7, 12, scheme.C_MUTXT, scheme.C_MENUS, 2, "BILLING MAIN MENU");
}

void receipts_menu() { run_menu(receipts_menu_items, 11, 30, scheme.C_MUTXT, scheme.C_MENUS, 1, "RECEIPTS MENU"); }

void maintenance_menu() {
    run_menu(maintenance_menu_items, 16, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "MAINTENANCE MENU");
}

void reports_menu() { run_menu(reports_menu_items, 9, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "REPORTS MENU"); }

// Four items from row 17 put the bottom frame on row 22; each item added moves it one row nearer
// the desktop's line on row 25.
void utilities_menu() { run_menu(utilities_menu_items, 17, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "UTILITIES MENU"); }
