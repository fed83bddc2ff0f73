#include "store/pick_list.h"

#include <cstdio>
#include <cstring>

#include "platform/engine.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/bar_list.h"
#include "ui/colours.h"
#include "ui/dialog_window.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

char picked_key[26];

namespace {

constexpr int PAGE_ROWS = 20;
constexpr int BAR_WIDTH = 41;
constexpr int LIST_WIDTH = 43;  // the list window's interior, columns 35 to 77

struct Page {
    char keys[PAGE_ROWS][26];
    char texts[PAGE_ROWS][72];
    int count;
};

enum Choice { CHOSE_ESCAPE = -1, CHOSE_PAGE_DOWN = -2, CHOSE_PAGE_UP = -3, CHOSE_EMPTY_PAGE = -4 };

// Reads up to a page from the current record on; afterwards the table stands on the
// record after the page, or on the last record when the end was reached.
void fill_page(Page* page, int16_t table, int16_t record, int key_field, int describing_field) {
    page->count = 0;
    while (page->count < PAGE_ROWS) {
        if (engine_get_record(table, record) != 0) break;
        engine_get_alpha(record, key_field, 26, page->keys[page->count]);
        engine_get_alpha(record, describing_field, 72, page->texts[page->count]);
        ++page->count;
        if (engine_next_record(table) != 0) break;
    }
}

// The page as the rows of the list, from row 1, column 2, under a bar from column 1.
BarList page_list(const Page& page) {
    BarList list{{}, 1, 2, 1, BAR_WIDTH, scheme.C_MUTXT, scheme.C_HELP, 0, get_key};
    for (int i = 0; i < page.count; ++i) {
        // A describing text too long for its row is cut, so that it never spills into the
        // next row or, from the last row, round to the first.
        int room = LIST_WIDTH - 1 - 3 - int(std::strlen(page.keys[i]));
        char text[sizeof page.keys[i] + sizeof page.texts[i] + 3];
        std::snprintf(text, sizeof text, " %s  %.*s", page.keys[i], room < 0 ? 0 : room, page.texts[i]);
        list.rows.push_back(BarRow{text});
    }
    return list;
}

// The row chosen, from 1, or how the page was left.
int choose(const Page& page) {
    if (page.count < 1) return CHOSE_EMPTY_PAGE;
    clear_window();
    BarList list = page_list(page);
    draw_bar_rows(list);
    for (;;) {
        BarKey pressed = read_bar_list(&list);
        if (pressed.key == KEY_ESCAPE_CODE) return CHOSE_ESCAPE;
        if (pressed.key == KEY_ENTER_CODE) return list.selected + 1;
        if (pressed.key != 0) continue;
        if (pressed.code == KEY_PGDN) return CHOSE_PAGE_DOWN;
        if (pressed.code == KEY_PGUP) return CHOSE_PAGE_UP;
    }
}

int32_t current_position(int16_t table) {
    int32_t number = 0;
    engine_current_record_number(table, &number);
    return number;
}

void move_back(int16_t table, int32_t records) {
    int32_t p = current_position(table) - records;
    engine_goto_record(table, p < 1 ? 1 : p);
}

void list_title(char* title, size_t size, const char* name) {
    std::snprintf(title, size, "%.25s  (PgUp PgDn %c%c)", name, 24, 25);
}

}  // namespace

void pick_list(int16_t table, int16_t record, int key_field, int describing_field, const char* title) {
    char framed_title[64];
    list_title(framed_title, sizeof framed_title, title);
    const WindowLook look{scheme.C_MUTXT, scheme.C_HELP, 1, 1, 2};
    DialogWindow list({3, 22, 35, 35 + LIST_WIDTH - 1}, look, framed_title);
    picked_key[0] = '\0';
    int32_t count = 0;
    engine_record_count(table, &count);
    if (count < 1) {
        put_text_at(1, 1, "* NO RECORDS *");
        read_key();
        return;
    }
    DialogWindow position({23, 23, 57, 75}, {scheme.C_MUTXT, scheme.C_HELP, 1, 0});
    engine_first_record(table);
    Page page;
    for (;;) {
        fill_page(&page, table, record, key_field, describing_field);
        select_window(position.number());
        clear_window();
        put_fmt_at(1, 3, "%ld of %ld", long(current_position(table)), long(count));
        select_window(list.number());
        int choice = choose(page);
        if (choice == CHOSE_ESCAPE) break;
        if (choice == CHOSE_PAGE_DOWN) continue;
        if (choice == CHOSE_PAGE_UP) {
            move_back(table, 40);
        } else if (choice == CHOSE_EMPTY_PAGE) {
            move_back(table, 20);
        } else {
            std::strcpy(picked_key, page.keys[choice - 1]);
            break;
        }
    }
}

void customer_list() { pick_list(table_handles[SLOT_CUSTOMER], record_handles[SLOT_CUSTOMER], 1, 2, "Customer List"); }

void services_list() { pick_list(table_handles[SLOT_SERVICE], record_handles[SLOT_SERVICE], 1, 2, "Services List"); }

void invoice_list() {
    pick_list(table_handles[SLOT_BILL_HEADER], record_handles[SLOT_BILL_HEADER], 1, 3, "Invoice List");
}
