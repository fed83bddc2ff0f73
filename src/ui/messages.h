// Errors reach the operator by number only: a modal window with the message, the error
// number and the status of the last table call.
#pragma once

#include <cstdint>

constexpr int ERROR_MESSAGE_COUNT = 52;

// The numbers the screens pass to show_error, named after their messages below.
enum ErrorNumber : int {
    ERR_FILE_SYSTEM = 1,
    ERR_BUILD_COMPANY_FILES = 2,
    ERR_DIRECTORY = 3,
    ERR_GENERAL = 4,
    ERR_CREDIT_BILL_RECEIPT = 5,
    ERR_ALLOCATION_OVER_BALANCE = 6,
    ERR_ZERO_VALUE = 7,
    ERR_SERVICE_CODE_RANGE = 8,
    ERR_SERVICE_NOT_FOUND = 9,
    ERR_INVALID_DATE = 10,
    ERR_VALUE_TOO_LARGE = 11,
    ERR_BILL_NOT_FOUND = 12,
    ERR_TOO_MANY_RECEIPTS = 13,
    ERR_WRITE_COMPANY = 14,
    ERR_UPDATE_COMPANY = 15,
    ERR_WRITE_BILL_HEADER = 16,
    ERR_UPDATE_BILL_HEADER = 17,
    ERR_WRITE_RECEIPT = 18,
    ERR_WRITE_SERVICE = 19,
    ERR_UPDATE_SERVICE = 20,
    ERR_WRITE_BILL_LINE = 21,
    ERR_UPDATE_BILL_LINE = 22,
    ERR_COMPANY_FILES_EXIST = 23,
    ERR_NOT_SAME_CUSTOMER = 24,
    ERR_NO_BALANCE_TO_ALLOCATE = 25,
    ERR_BILL_EDIT_NOT_ALLOWED = 26,
    ERR_BILL_NUMBER_RANGE = 27,
    ERR_TOO_MANY_LINES = 28,
    ERR_CREATE_FILE = 29,
    ERR_COMPANY_NOT_FOUND = 30,
    ERR_BLANK_FIELD = 31,
    ERR_NO_CREDIT_BALANCE = 32,
    ERR_CUSTOMER_NOT_FOUND = 33,
    ERR_DELETE_ACTIVE_COMPANY = 34,
    ERR_RECEIPT_NOT_FOUND = 35,
    ERR_SORT_SPACE = 36,
    ERR_SORT_EXCEEDED = 37,
    ERR_NO_RECORDS = 38,
    ERR_MERGE = 39,
    ERR_PRINTER_NOT_READY = 40,
    ERR_LOCK_RECORD = 41,
    ERR_REPORT_FILE = 42,
    ERR_UPDATE_RECEIPT = 43,
    ERR_INTERNAL = 44,
    ERR_NOT_IMPLEMENTED = 45,
    ERR_WRITE_CUSTOMER = 46,
    ERR_VALUE_OVER_FIELD = 48,
    ERR_DELETE_BILL_HEADER = 49,
    ERR_DELETE_BILL_LINE = 50,
    ERR_DELETE_RECEIPT = 51,
};

extern const char* const error_messages[ERROR_MESSAGE_COUNT];
// Off in this system; while it is off nothing is written to error.log.
extern bool error_log_enabled;
// Status of the last table call that the table layer records, 0 for success; every error
// window shows it beside the error number.
extern int16_t last_table_status;

void show_error(int n);
[[noreturn]] void fatal_error(int n);
// Below the status it names the table, when given, with what is wrong with it; a missing
// table or database adds that the setup tool makes books.
[[noreturn]] void fatal_file_error(int n, int status, const char* table = nullptr);
void append_error_log(const char* file_name, const char* line);
