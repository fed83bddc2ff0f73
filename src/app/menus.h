// The menu engine and the five menus of the program.
#pragma once

#include <cstdint>

struct MenuItem {
    int16_t key;        // the hot key, an upper-case letter; 0 ends the table
    const char* label;  // contains its own key letter
    void (*action)();   // none: the item closes the menu like Escape
};

constexpr int MENU_MAX_ITEMS = 25;

// Foreground of the menu frames, titles and hot-key letters.
extern int16_t hot_key_colour;

void run_menu(const MenuItem* items, int row, int col, int fg, int bg, int style, const char* title);

void billing_main_menu();
void receipts_menu();
void maintenance_menu();
void reports_menu();
void utilities_menu();

extern const MenuItem main_menu_items[];
extern const MenuItem receipts_menu_items[];
extern const MenuItem maintenance_menu_items[];
extern const MenuItem reports_menu_items[];
extern const MenuItem utilities_menu_items[];
