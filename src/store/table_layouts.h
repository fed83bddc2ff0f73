// The name and the fields of the table bound to each slot, as the engine creates them:
// for the setup tool that makes a data directory and the books tool that checks one.
#pragma once

#include <vector>

#include "platform/engine.h"

const char* table_name(int slot);
const std::vector<FieldDef>& table_fields(int slot);
// The six tables of the books with their fields, in slot order, and then the audit table,
// optional, since books of earlier versions get it only at the program's next start: what
// backups, restores, checks and copies carry.
std::vector<TableLayout> table_layouts();
