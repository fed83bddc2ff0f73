// A key field that offers a pick list: the operator types a customer number, service code
// or bill number, or presses F1 (and, where the screen wants it, Enter on an empty field)
// to choose the key from the list; the chosen key is then shown in the field's place.
#pragma once

#include <cstddef>

// When the list opens instead of taking the typed text.
enum class ListOn {
    f1,               // only F1
    f1_or_empty,      // F1, or Enter on an empty field
    f1_or_no_number,  // F1, or Enter on a text whose number is below 1 (empty included)
};

struct PickField {
    int row, col;    // the field in the current window
    int width;       // negative for a numeric field
    void (*list)();  // customer_list, services_list or invoice_list
    ListOn list_on;
    int hint_window;  // the window of the F1 hint; -1 for the current one
    int hint_row, hint_col;
};

enum class Picked { escape, typed, from_list };

// Edits text (a buffer of size bytes) with the F1 hint shown. On from_list the text is
// the key chosen, or empty when the list gave none, and has been written in the field.
Picked enter_pick_field(const PickField& field, char* text, size_t size);
