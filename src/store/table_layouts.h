// The name and the fields of the table bound to each slot, as the engine creates them:
// for the setup tool that makes a data directory and the books tool that checks one.
#pragma once

#include <vector>

#include "platform/engine.h"

const char* table_name(int slot);
const std::vector<FieldDef>& table_fields(int slot);
// Every table of the books with its fields, in slot order.
std::vector<TableLayout> table_layouts();
