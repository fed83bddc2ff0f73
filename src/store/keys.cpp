#include "store/keys.h"

#include <cstdio>

namespace {

void cut_copy(char* key, size_t size, const char* text) {
    if (size == 0) return;
    std::snprintf(key, size, "%s", text);
}

}  // namespace

void make_service_key(char* key, size_t size, long code) {
    char text[32];
    std::snprintf(text, sizeof text, "%3ld", code);
    cut_copy(key, size, text);
}

void make_customer_key(char* key, size_t size, long number) {
    char text[32];
    std::snprintf(text, sizeof text, "%4ld", number);
    cut_copy(key, size, text);
}

void make_bill_key(char* key, size_t size, long bill) {
    char text[32];
    std::snprintf(text, sizeof text, "%5ld", bill);
    cut_copy(key, size, text);
}

void make_sequence_key(char* key, size_t size, long bill, int sequence) {
    char text[40];
    std::snprintf(text, sizeof text, "%05ld%02d", bill, sequence);
    cut_copy(key, size, text);
}
