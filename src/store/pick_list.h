// Pick lists: a window that pages through a table in key order, twenty records at a
// time, from which the operator takes one record's key.
#pragma once

#include <cstdint>

// The key text chosen, empty when nothing was chosen.
extern char picked_key[26];

void customer_list();
void services_list();
void invoice_list();
void pick_list(int16_t table, int16_t record, int key_field, int describing_field, const char* title);
