#include "ui/keyboard.h"

#include "platform/console.h"

bool function_key_enabled[10];

namespace {

int pushed_back = -1;
int pending_second_code = -1;  // the second code of an extended key already read

int next_key() {
    if (pending_second_code >= 0) {
        int code = pending_second_code;
        pending_second_code = -1;
        return code;
    }
    int key = console_wait_key();
    if (key == KEY_NONE) return KEY_ESCAPE_CODE;
    if (key >= KEY_EXTENDED) {
        pending_second_code = key - KEY_EXTENDED;
        return 0;
    }
    return key & 0xFF;
}

}  // namespace

// A half-read extended key goes with the type-ahead, so that its second code can never
// arrive later as a key of its own.
int read_key() {
    console_discard_typeahead();
    pending_second_code = -1;
    return next_key();
}

int get_key() {
    if (pushed_back >= 0) {
        int code = pushed_back;
        pushed_back = -1;
        return code;
    }
    return next_key();
}

void unget_key(int c) { pushed_back = c & 0xFF; }

bool key_waiting() { return pushed_back >= 0 || pending_second_code >= 0 || console_key_waiting(); }

bool escape_among_waiting_keys() {
    while (key_waiting()) {
        int key = get_key();
        if (key == 0) {
            get_key();  // an extended key's second code is no key of its own
            continue;
        }
        if (key == KEY_ESCAPE_CODE) return true;
    }
    return false;
}

bool escape_typed_while_printing() {
    if (pushed_back < 0 && pending_second_code < 0 && !console_key_waiting_soon_asked_again()) return false;
    return escape_among_waiting_keys();
}

void beep() { console_bell(); }
