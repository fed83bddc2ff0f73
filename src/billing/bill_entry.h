// The bill-entry screen: a new bill or an existing one, its header and its lines.
// bill_entry itself is a menu action (app/actions.h).
#pragma once

// Edits the ship-to fields of the bill header in memory in a window of its own; nothing
// is written to the table. The window current before is current again afterwards.
void ship_to_editor();
