// The name and the fields of the table bound to each slot, as the engine creates them:
// for the setup tool that makes a data directory and the books tool that checks one.
#pragma once

#include <vector>

#include "platform/engine.h"

const char* table_name(int slot);
const std::vector<FieldDef>& table_fields(int slot);
// The six tables of the books with their fields, in slot order: what every version's books
// hold, without the audit table that books of earlier versions get at the program's start.
std::vector<TableLayout> table_layouts();
