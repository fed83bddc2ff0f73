/*
 * Fills bills with lines and receipts through the table slots, counts receipts back by key, and
 * runs a menu action on scripted keys, checking what it leaves behind.
 */
#include "utilities_fixture.h"

#include "platform/engine.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/dates.h"

void UtilitiesTest::run_action(void (*action)(), const std::string& script) {
    keys(script);
    action();
    EXPECT_EQ(keys_left(), 0) << script;
    // A handle of -1 marks a closed slot, so a table left open is named by its slot.
    for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
}

void UtilitiesTest::add_receipt(long bill, int seq, double amount) {
    insert(SLOT_RECEIPT, [&] {
        make_sequence_key(receipt_rec.receipt_key, sizeof receipt_rec.receipt_key, bill, seq);
        receipt_rec.kind = RECEIPT_PAYMENT;
        receipt_rec.receipt_date = day_of("01/05/1993");
        receipt_rec.amount = amount;
    });
}

void UtilitiesTest::add_bill_with(long number, double amount, double balance, int lines, int receipts) {
    add_bill(number, amount, balance);
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    engine_begin_batch();
    for (int seq = 0; seq < lines; ++seq) add_line(number, seq, "100", 1, 1, 0);
    for (int seq = 0; seq < receipts; ++seq) add_receipt(number, seq, 1);
    engine_end_batch(true);
    close_table(SLOT_RECEIPT);
    close_table(SLOT_BILL_LINE);
}

// Probes all RECEIPTS_PER_BILL sequences, so a gap does not end the count: receipts 0 and 2 give
// 2.
int UtilitiesTest::receipts_of(long bill) {
    int n = 0;
    char key[9];
    for (int seq = 0; seq < RECEIPTS_PER_BILL; ++seq) {
        make_sequence_key(key, sizeof key, bill, seq);
        if (fetch(SLOT_RECEIPT, key)) ++n;
    }
    return n;
}
