// The tables of an action, opened into their slots and closed, the last opened first, on
// every way out of the scope that holds them, or earlier with close (before a closing
// key wait that reads no table). The windows of the action are ui/action_screen.h's.
#pragma once

#include <initializer_list>

#include "store/tables.h"

struct ActionTable {
    const char* name;
    int slot;
};

class ActionTables {
public:
    ActionTables() = default;
    ActionTables(std::initializer_list<ActionTable> tables);
    ~ActionTables();
    ActionTables(const ActionTables&) = delete;
    ActionTables& operator=(const ActionTables&) = delete;

    // open_table into a closed slot, index 0; the table is closed with the others.
    void take(const char* name, int slot);
    void close();

private:
    int slots_[SLOT_COUNT] = {};
    int count_ = 0;
};
