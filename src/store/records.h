// The six tables of the books, their record layouts and the one instance of each record
// type through which every screen reads and writes its table.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine.h"

constexpr int SLOT_SERVICE = 0;
constexpr int SLOT_CUSTOMER = 1;
constexpr int SLOT_BILL_HEADER = 2;
constexpr int SLOT_BILL_LINE = 3;
constexpr int SLOT_RECEIPT = 4;
constexpr int SLOT_COMPANY = 5;
constexpr int TABLE_COUNT = 6;
// The audit table beside the six: who confirmed what, a line each (store/audit.h). Books of
// earlier versions are without it until the program first adds it.
constexpr int SLOT_AUDIT = 6;

// Fields of a bill header that reports order by, numbered from 1 in table order.
constexpr int BILL_NUMBER_FIELD = 1;
constexpr int BILL_CUSTOMER_FIELD = 2;
constexpr int BILL_SHIP_NAME_FIELD = 3;
constexpr int BILL_DATE_FIELD = 10;
constexpr int BILL_BALANCE_FIELD = 14;
// Fields of a bill line that a report may read alone.
constexpr int LINE_SERVICE_FIELD = 2;
constexpr int LINE_QUANTITY_FIELD = 3;
constexpr int LINE_TAX_FIELD = 7;
constexpr int LINE_EXTENSION_FIELD = 8;
// Fields of a receipt that a report may read alone.
constexpr int RECEIPT_DATE_FIELD = 3;
constexpr int RECEIPT_AMOUNT_FIELD = 4;

extern const char SERVICE_TABLE[10];
extern const char CUSTOMER_TABLE[10];
extern const char BILL_HEADER_TABLE[10];
extern const char BILL_LINE_TABLE[10];
extern const char RECEIPT_TABLE[10];
extern const char COMPANY_TABLE[10];
extern const char AUDIT_TABLE[10];
extern const char COMPANY_CODE[6];

// The company's data directory, prefixed to the five company tables; nothing fills it,
// so the tables are opened by bare name in the current directory.
extern char data_directory[81];

// The ranges of the keys: customer numbers, service codes and bill numbers as the screens
// accept them, and the sequences of a bill's lines and receipts.
constexpr int32_t FIRST_BILL_NUMBER = 1;
constexpr int32_t LAST_BILL_NUMBER = 99999;
constexpr int FIRST_CUSTOMER_NUMBER = 1;
constexpr int LAST_CUSTOMER_NUMBER = 9999;
constexpr int FIRST_SERVICE_CODE = 100;
constexpr int LAST_SERVICE_CODE = 999;
constexpr int16_t LAST_LINE_SEQ = 99;      // a bill has at most 100 lines
constexpr int16_t RECEIPTS_PER_BILL = 98;  // receipt sequences 0 to 97

// The next bill number of a company record made new.
constexpr int32_t NEW_COMPANY_FIRST_BILL = 101;

constexpr int16_t RECEIPT_PAYMENT = 0;
constexpr int16_t RECEIPT_ALLOCATION = 1;
constexpr int16_t RECEIPT_DISCOUNT = 2;

struct CompanyRec {
    char code[6];
    char name[36];
    char address[36];
    char city[26];
    char state[3];
    char zip[11];
    char message1[41];
    char message2[41];
    char message3[41];
    char message4[41];
    int32_t next_bill_number;
    int16_t forms_type;
    char data_path[65];
};

struct CustomerRec {
    char number[6];
    char name[36];
    char address[36];
    char city[26];
    char state[3];
    char zip[11];
    char phone[15];
    double tax_rate;
    char repeat_service_code[4];
    double repeat_quantity;
    double repeat_amount;
};

struct ServiceRec {
    char code[4];
    char description[31];
    int16_t taxable;  // 'Y' or 'N'
    char unit[4];
    double price;
    double cost;
};

struct BillHeaderRec {
    char bill_number[6];
    char customer_number[5];
    char ship_name[36];
    char ship_address[36];
    char ship_city[26];
    char ship_state[3];
    char ship_zip[11];
    double tax_rate;
    char po_number[11];
    int32_t bill_date;
    int16_t printed;
    double bill_amount;
    double tax_amount;
    double balance_due;
};

struct BillLineRec {
    char line_key[9];
    char service_code[4];
    double quantity;
    char description[31];
    char unit[4];
    double price;
    double tax;
    double extension;
};

struct ReceiptRec {
    char receipt_key[9];
    int16_t kind;
    int32_t receipt_date;
    double amount;
    int32_t reserved;
    int32_t other_bill;
};

// A line of the audit table: one change that a clerk confirmed.
struct AuditRec {
    char entry[35];  // the time, the process and a count: unique, in the order written
    char time[20];   // local time as YYYY-MM-DD HH:MM:SS
    char user[33];
    char terminal[33];    // "" for a program without one
    char table_name[10];  // the table of the record changed, as the books name it
    char record_key[9];   // the key of the record changed, as it is stored
    char action[61];      // what was done, in the words of the screen
};

extern CompanyRec company_rec;
extern CustomerRec customer_rec;
extern ServiceRec service_rec;
extern BillHeaderRec bill_header_rec;
extern BillLineRec bill_line_rec;
extern ReceiptRec receipt_rec;
extern AuditRec audit_rec;

// Each pair moves every field between the slot's record buffer and the instance.
void get_service();
void put_service();
void get_customer();
void put_customer();
void get_bill_header();
void put_bill_header();
void get_bill_line();
void put_bill_line();
void get_receipt();
void put_receipt();
void get_company();
void put_company();
void get_audit();
void put_audit();
// The get operation of a slot's table: get_service for SLOT_SERVICE, and so on.
void get_record(int slot);

// A field of a slot's record instance, numbered from 1 in table order: for tools that
// treat every field of a record alike (the export). An alpha field gives its text, a
// number field its value, the others their whole number.
struct InstanceField {
    FieldType type;
    std::string text;
    double number = 0;
    int32_t whole = 0;
};
InstanceField instance_field(int slot, int field);
