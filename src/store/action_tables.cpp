/*
 * Keeps the opened slots as a stack; close empties it, so the destructor finds nothing left after
 * an earlier close.
 */
#include "store/action_tables.h"

ActionTables::ActionTables(std::initializer_list<ActionTable> tables) {
    for (const ActionTable& table : tables) take(table.name, table.slot);
}

ActionTables::~ActionTables() { close(); }

void ActionTables::take(const char* name, int slot) {
    open_table(name, slot, 0);
    if (count_ < SLOT_COUNT) slots_[count_++] = slot;
}

void ActionTables::close() {
    while (count_ > 0) close_table(slots_[--count_]);
}
