// Finding and inserting the records of the billing tables by key. Each works on the
// global record instance of its table; the tables must be open.
#pragma once

#include <cstdint>

// 1 when found (the record is then in its instance), 0 when not.
int find_bill(const char* key);
int find_customer(const char* key);
int find_service(const char* key);
// 0 when found (the record is then in its instance), -1 when not.
int find_line(int32_t bill, int16_t seq);
int find_receipt(int32_t bill, int16_t seq);
// Keys the instance as that bill's line or receipt and inserts it: the engine status,
// 0 when written.
int insert_line(int32_t bill, int16_t seq);
int insert_receipt(int32_t bill, int16_t seq);
