// The bill-entry screen: a new bill or an existing one, its header and its lines.
#pragma once

// The main menu's action.
void bill_entry();

// Edits the ship-to fields of the bill header in memory in a window of its own; nothing
// is written to the table. The window current before is current again afterwards.
void ship_to_editor();
