#include "app/menus.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/main.h"
#include "app/pending_actions.h"
#include "billing/bill_entry.h"
#include "billing/credit_bills.h"
#include "billing/receipt_editing.h"
#include "billing/receipts.h"
#include "billing/repeat_billing.h"
#include "maint/company_maintenance.h"
#include "maint/customer_maintenance.h"
#include "maint/service_maintenance.h"
#include "reports/income_distribution.h"
#include "reports/invoices.h"
#include "reports/lists.h"
#include "reports/period_reports.h"
#include "reports/receipt_reports.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "utils/purge.h"
#include "utils/system_status.h"

int16_t hot_key_colour;

namespace {

struct MenuLayout {
    const MenuItem* items;
    int count;
    int width;                      // the longest label
    char keys[MENU_MAX_ITEMS + 1];  // the hot keys in item order
    int letter[MENU_MAX_ITEMS];     // where each item's key letter stands in its label
    int window;
    int style;
    const char* title;
    int fg, bg;
};

int key_position(const MenuItem& item) {
    const char* found = std::strchr(item.label, item.key);
    return found ? int(found - item.label) : 0;
}

void lay_out(MenuLayout* menu, const MenuItem* items) {
    menu->items = items;
    menu->count = 0;
    menu->width = 0;
    while (menu->count < MENU_MAX_ITEMS && items[menu->count].key != 0) {
        const MenuItem& item = items[menu->count];
        menu->width = std::max(menu->width, int(std::strlen(item.label)));
        menu->keys[menu->count] = char(item.key);
        menu->letter[menu->count] = key_position(item);
        ++menu->count;
    }
    menu->keys[menu->count] = '\0';
}

void draw_items(const MenuLayout& menu) {
    for (int i = 0; i < menu.count; ++i) {
        put_fmt_at(i + 2, 3, "%s\n", menu.items[i].label);
        recolour_at(hot_key_colour, menu.bg, i + 2, menu.letter[i] + 3, 1);
    }
}

void draw_bar(const MenuLayout& menu, int s) {
    recolour_at(menu.bg, menu.fg, s + 2, 3, menu.width);
    recolour_at(hot_key_colour, menu.fg, s + 2, menu.letter[s] + 3, 1);
}

void remove_bar(const MenuLayout& menu, int s) {
    recolour_at(menu.fg, menu.bg, s + 2, 3, menu.width);
    recolour_at(hot_key_colour, menu.bg, s + 2, menu.letter[s] + 3, 1);
}

// While an action runs its menu's frame shows in the plain menu colours.
void run_item(const MenuLayout& menu, int s) {
    frame_window(menu.window, menu.style, menu.title, menu.fg, menu.bg);
    menu.items[s].action();
}

}  // namespace

void run_menu(const MenuItem* items, int row, int col, int fg, int bg, int style, const char* title) {
    MenuLayout menu;
    lay_out(&menu, items);
    menu.style = style;
    menu.title = title;
    menu.fg = fg;
    menu.bg = bg;
    menu.window = open_window(row, row + menu.count + 1, col, col + menu.width + 4, fg, bg, 1, 1);
    frame_window(menu.window, style, title, hot_key_colour, bg);
    draw_items(menu);
    int s = 0;
    for (;;) {
        frame_window(menu.window, style, title, hot_key_colour, bg);
        select_window(menu.window);
        draw_bar(menu, s);
        int key = std::toupper(read_key());
        if (key == KEY_ESCAPE_CODE) break;
        if (key == KEY_ENTER_CODE) {
            if (!items[s].action) break;
            run_item(menu, s);
            continue;
        }
        remove_bar(menu, s);
        const char* hot = key != 0 ? std::strchr(menu.keys, key) : nullptr;
        if (hot) {
            s = int(hot - menu.keys);
            draw_bar(menu, s);
            if (!items[s].action) break;
            run_item(menu, s);
        } else if (key == 0) {
            int code = get_key();
            if (code == KEY_UP) s = s == 0 ? menu.count - 1 : s - 1;
            if (code == KEY_DOWN) s = s == menu.count - 1 ? 0 : s + 1;
        }
    }
    close_window(menu.window);
}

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

void billing_main_menu() {
    hot_key_colour = scheme.C_HLTTXT;
    run_menu(main_menu_items, 7, 12, scheme.C_MUTXT, scheme.C_MENUS, 2, "BILLING MAIN MENU");
}

void receipts_menu() { run_menu(receipts_menu_items, 11, 30, scheme.C_MUTXT, scheme.C_MENUS, 1, "RECEIPTS MENU"); }

void maintenance_menu() {
    run_menu(maintenance_menu_items, 16, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "MAINTENANCE MENU");
}

void reports_menu() { run_menu(reports_menu_items, 9, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "REPORTS MENU"); }

void utilities_menu() { run_menu(utilities_menu_items, 17, 34, scheme.C_MUTXT, scheme.C_MENUS, 1, "UTILITIES MENU"); }
