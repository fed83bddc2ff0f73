/*
 * Builds a key, looks it up or inserts under it, and moves the record between the table and its
 * global instance. The finders call the get function after a successful look-up and skip it on a
 * miss.
 */
#include "billing/rules/lookups.h"

#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"

int find_bill(const char* key) {
    if (find_key(SLOT_BILL_HEADER, key) != 0) return 0;
    get_bill_header();
    return 1;
}

int find_customer(const char* key) {
    if (find_key(SLOT_CUSTOMER, key) != 0) return 0;
    get_customer();
    return 1;
}

int find_service(const char* key) {
    if (find_key(SLOT_SERVICE, key) != 0) return 0;
    get_service();
    return 1;
}

// The key is built in a local buffer, so the key in bill_line_rec is not touched by the search
// itself.
int find_line(int32_t bill, int16_t seq) {
    char key[9];
    make_sequence_key(key, sizeof key, bill, seq);
    if (find_key(SLOT_BILL_LINE, key) != 0) return -1;
    get_bill_line();
    return 0;
}

int find_receipt(int32_t bill, int16_t seq) {
    char key[9];
    make_sequence_key(key, sizeof key, bill, seq);
    if (find_key(SLOT_RECEIPT, key) != 0) return -1;
    get_receipt();
    return 0;
}

// The caller fills the other fields first; the key must be in the instance before put_bill_line
// hands the record over.
int insert_line(int32_t bill, int16_t seq) {
    make_sequence_key(bill_line_rec.line_key, sizeof bill_line_rec.line_key, bill, seq);
    put_bill_line();
    return insert_record(SLOT_BILL_LINE);
}

int insert_receipt(int32_t bill, int16_t seq) {
    make_sequence_key(receipt_rec.receipt_key, sizeof receipt_rec.receipt_key, bill, seq);
    put_receipt();
    return insert_record(SLOT_RECEIPT);
}
