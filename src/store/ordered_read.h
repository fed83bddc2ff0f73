// A report's read of a slot's table in an order of its own, each record with its children
// from another slot's table, in one statement of the engine (platform/engine.h's
// OrderedRead says how the order and the children's keys are made).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/engine.h"

// Every record of the slot's table in the read's order, each in the slot's record instance
// before visit sees it; visit returns false to stop. The table's current record stays.
// 0, or the engine's status, which last_table_status holds too.
int for_each_in_order(int slot, const OrderedRead& read, int child_slot, const std::function<bool()>& visit);

// Inside visit: the children of the record visited that are the sequences of a bill from 0
// up (store/keys.h's sequence keys), each in the child slot's instance, up to the first
// sequence missing or past last_sequence, as finding each sequence in turn meets them;
// visit returns false to stop.
void for_each_child_in_sequence(int child_slot, int32_t bill, int last_sequence, const std::function<bool()>& visit);

// The children of a bill's header: its lines or its receipts, the keys from the bill's
// number zero-padded to five places with sequences 00 to 99.
OrderedRead with_bill_children(OrderedRead read);
// Only the bill headers dated from one day to another (day numbers), left out by the books'
// statement itself.
OrderedRead bills_dated(OrderedRead read, int64_t from, int64_t to);
