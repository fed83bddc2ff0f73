// Field entry: the operator types into a field of a screen; editing happens at the end
// of the text only, and the routine returns the key that ended the entry.
#pragma once

// Set just before edit_field for a field whose letters must be upper case; edit_field
// clears it whenever it returns.
extern bool edit_upper_case;
// Set while the "Press F1 for SELECTIONS" hint is shown.
extern bool f1_hint_active;

extern const char NUMERIC_CHARS[];

// Returns 13 (Enter), 27 (Escape) or the second code of an enabled function key while
// the F1 hint is shown. A negative width makes a numeric field of that size.
int edit_field(char* buffer, int width);
int edit_field_at(int row, int col, char* buffer, int width);
// 'y', 'n' or 27.
int ask_yes_no();
void show_f1_hint(int show, int row, int col);
