/*
 * Walks a table in a report's own order and, within each visit, the lines or receipts that belong
 * to a bill. The engine does the reading; these functions move each record into its slot's
 * instance before the visitor runs. for_each_child_in_sequence works only inside such a visit, on
 * the child slot given to for_each_in_order.
 */
#include "store/ordered_read.h"

#include <cstring>

#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/messages.h"

namespace {

constexpr int BILL_KEY_DIGITS = 5;

}  // namespace

int for_each_in_order(int slot, const OrderedRead& read, int child_slot, const std::function<bool()>& visit) {
    int16_t child = child_slot >= 0 ? record_handles[child_slot] : int16_t(-1);
    last_table_status = engine_read_in_order(table_handles[slot], record_handles[slot], read, child, [&] {
        get_record(slot);
        return visit();
    });
    return last_table_status;
}

void for_each_child_in_sequence(int child_slot, int32_t bill, int last_sequence, const std::function<bool()>& visit) {
    char expected[9];
    char key[16];
    int sequence = 0;
    make_sequence_key(expected, sizeof expected, bill, sequence);
    while (sequence <= last_sequence && engine_next_child(record_handles[child_slot]) == ENGINE_OK) {
        engine_get_alpha(record_handles[child_slot], 1, sizeof key, key);
        int order = std::strcmp(key, expected);
        if (order < 0) continue;  // a key of the range that is no sequence of the bill
        // Keys arrive in order, so a greater key means the expected sequence is missing: for bill
        // 102, meeting "0010202" while "0010201" is expected ends the walk.
        if (order > 0) return;
        get_record(child_slot);
        if (!visit()) return;
        make_sequence_key(expected, sizeof expected, bill, ++sequence);
    }
}

OrderedRead with_bill_children(OrderedRead read) {
    // For bill 102 the children's keys run from "0010200" to "0010299".
    read.child_prefix = {{1, KeyPartForm::zero_padded, BILL_KEY_DIGITS}};
    read.child_low = "00";
    read.child_high = "99";
    return read;
}

OrderedRead bills_dated(OrderedRead read, int64_t from, int64_t to) {
    read.filter_field = BILL_DATE_FIELD;
    read.filter_low = from;
    read.filter_high = to;
    return read;
}
