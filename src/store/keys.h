// The key texts of the tables: numbers blank-padded on the left so that their text order
// is the numeric order, and bill-and-sequence keys zero-padded so that the lines or
// receipts of a bill lie together in sequence order.
#pragma once

#include <cstddef>

// Each writes the key into a buffer of the field's size (width + 1); a number too wide
// for its field is cut rather than written past the buffer.
void make_service_key(char* key, size_t size, long code);                 // "%3d"
void make_customer_key(char* key, size_t size, long number);              // "%4d"
void make_bill_key(char* key, size_t size, long bill);                    // "%5ld"
void make_sequence_key(char* key, size_t size, long bill, int sequence);  // "%05ld%02d"
