// The first text field of a maintenance screen (a customer's or company's name, a
// service's description): it may not be left blank, and the word DELETE typed there asks
// for the record to be deleted.
#pragma once

enum class NameEntry { escape, entered, delete_word };

// Edits text in a field of width characters at (row, col) until it is not blank, error 31
// refusing a blank one: delete_word when it is DELETE in any case, escape on Escape.
NameEntry edit_name_at(int row, int col, char* text, int width);
