/*
 * Ties each table slot to the struct that holds its records. A list per table gives each field's
 * name, type, width and place in the struct; from these lists come the places the engine copies
 * by, the definitions tables are opened and created with, and the values generic tools read. A get
 * moves the slot's record buffer into its global instance and a put moves it back, neither
 * touching the table. So the engine must have read a record into the buffer before a get, and an
 * insert or update must follow a put.
 */
#include "store/records.h"

#include <cstddef>
#include <cstring>

#include "platform/engine.h"
#include "store/table_layouts.h"
#include "store/tables.h"

const char SERVICE_TABLE[10] = "TK_SCSVC";
const char CUSTOMER_TABLE[10] = "TK_SCCUS";
const char BILL_HEADER_TABLE[10] = "TK_SCBHD";
const char BILL_LINE_TABLE[10] = "TK_SCBLN";
const char RECEIPT_TABLE[10] = "TK_SCREC";
const char COMPANY_TABLE[10] = "COMPANY";
const char AUDIT_TABLE[10] = "TK_SCAUD";
const char COMPANY_CODE[6] = "TK_SC";

char data_directory[81];

// One instance per type is shared by the whole program, so a get for another record of the same
// table replaces what was there. Code that scans a table inside a scan of that table must keep
// copies of the values it still needs.
CompanyRec company_rec;
CustomerRec customer_rec;
ServiceRec service_rec;
BillHeaderRec bill_header_rec;
BillLineRec bill_line_rec;
ReceiptRec receipt_rec;
AuditRec audit_rec;

namespace {

// Where each field of a record type sits in its instance, in table order.
struct FieldBinding {
    const char* name;
    FieldType type;
    int width;  // characters of an alpha field
    size_t offset;
    size_t size;  // bytes of the member: width + 1 for an alpha field
};

// The column takes the member's own name, so renaming a struct member renames the column given to
// the engine. The width must be one less than the member's array, as name[36] goes with 35, which
// leaves room for the terminator.
#define ALPHA(Rec, field, width) \
    { #field, FieldType::alpha, width, offsetof(Rec, field), sizeof(Rec::field) }
#define VALUE(Rec, field, kind) \
    { #field, FieldType::kind, 0, offsetof(Rec, field), sizeof(Rec::field) }

// In this list and those below, a field's number is its position counted from 1. The key comes
// first because find_key writes the key into field 1 before it searches. Inserting or moving an
// entry renumbers what follows.
const std::vector<FieldBinding> service_fields = {
    ALPHA(ServiceRec, code, 3), ALPHA(ServiceRec, description, 30), VALUE(ServiceRec, taxable, short_int),
    ALPHA(ServiceRec, unit, 3), VALUE(ServiceRec, price, number),   VALUE(ServiceRec, cost, number),
};

const std::vector<FieldBinding> customer_fields = {
    ALPHA(CustomerRec, number, 5),
    ALPHA(CustomerRec, name, 35),
    ALPHA(CustomerRec, address, 35),
    ALPHA(CustomerRec, city, 25),
    ALPHA(CustomerRec, state, 2),
    ALPHA(CustomerRec, zip, 10),
    ALPHA(CustomerRec, phone, 14),
    VALUE(CustomerRec, tax_rate, number),
    ALPHA(CustomerRec, repeat_service_code, 3),
    VALUE(CustomerRec, repeat_quantity, number),
    VALUE(CustomerRec, repeat_amount, number),
};

// The rows read left to right across both columns. BILL_DATE_FIELD and BILL_BALANCE_FIELD rely on
// bill_date standing tenth and balance_due fourteenth, and invoice_list shows the third,
// ship_name, beside the key.
const std::vector<FieldBinding> bill_header_fields = {
    ALPHA(BillHeaderRec, bill_number, 5),     ALPHA(BillHeaderRec, customer_number, 4),
    ALPHA(BillHeaderRec, ship_name, 35),      ALPHA(BillHeaderRec, ship_address, 35),
    ALPHA(BillHeaderRec, ship_city, 25),      ALPHA(BillHeaderRec, ship_state, 2),
    ALPHA(BillHeaderRec, ship_zip, 10),       VALUE(BillHeaderRec, tax_rate, number),
    ALPHA(BillHeaderRec, po_number, 10),      VALUE(BillHeaderRec, bill_date, date),
    VALUE(BillHeaderRec, printed, short_int), VALUE(BillHeaderRec, bill_amount, number),
    VALUE(BillHeaderRec, tax_amount, number), VALUE(BillHeaderRec, balance_due, number),
};

const std::vector<FieldBinding> bill_line_fields = {
    ALPHA(BillLineRec, line_key, 8),     ALPHA(BillLineRec, service_code, 3),   VALUE(BillLineRec, quantity, number),
    ALPHA(BillLineRec, description, 30), ALPHA(BillLineRec, unit, 3),           VALUE(BillLineRec, price, number),
    VALUE(BillLineRec, tax, number),     VALUE(BillLineRec, extension, number),
};

const std::vector<FieldBinding> receipt_fields = {
    ALPHA(ReceiptRec, receipt_key, 8), VALUE(ReceiptRec, kind, short_int),    VALUE(ReceiptRec, receipt_date, date),
    VALUE(ReceiptRec, amount, number), VALUE(ReceiptRec, reserved, long_int), VALUE(ReceiptRec, other_bill, long_int),
};

const std::vector<FieldBinding> company_fields = {
    ALPHA(CompanyRec, code, 5),
    ALPHA(CompanyRec, name, 35),
    ALPHA(CompanyRec, address, 35),
    ALPHA(CompanyRec, city, 25),
    ALPHA(CompanyRec, state, 2),
    ALPHA(CompanyRec, zip, 10),
    ALPHA(CompanyRec, message1, 40),
    ALPHA(CompanyRec, message2, 40),
    ALPHA(CompanyRec, message3, 40),
    ALPHA(CompanyRec, message4, 40),
    VALUE(CompanyRec, next_bill_number, long_int),
    VALUE(CompanyRec, forms_type, short_int),
    ALPHA(CompanyRec, data_path, 64),
};

const std::vector<FieldBinding> audit_fields = {
    ALPHA(AuditRec, entry, 34),    ALPHA(AuditRec, time, 19),      ALPHA(AuditRec, user, 32),
    ALPHA(AuditRec, terminal, 32), ALPHA(AuditRec, table_name, 9), ALPHA(AuditRec, record_key, 8),
    ALPHA(AuditRec, action, 60),
};

#undef ALPHA
#undef VALUE

struct TableBinding {
    const char* name;
    const std::vector<FieldBinding>* fields;
    void* instance;
};

// A row's position is its slot number, so the rows must follow the SLOT constants. The instance
// has lost its type here; it must be the struct whose offsets the row's fields hold, or copies
// would land on the wrong members.
const TableBinding tables[SLOT_AUDIT + 1] = {
    {SERVICE_TABLE, &service_fields, &service_rec},
    {CUSTOMER_TABLE, &customer_fields, &customer_rec},
    {BILL_HEADER_TABLE, &bill_header_fields, &bill_header_rec},
    {BILL_LINE_TABLE, &bill_line_fields, &bill_line_rec},
    {RECEIPT_TABLE, &receipt_fields, &receipt_rec},
    {COMPANY_TABLE, &company_fields, &company_rec},
    {AUDIT_TABLE, &audit_fields, &audit_rec},
};

// Where the engine puts each field of a slot's record in its instance.
const std::vector<FieldPlace>& field_places(int slot) {
    // Built once, on the first call, and kept for the rest of the run. The field lists are
    // themselves filled during start-up, so a call from another file's static initializer could
    // come too early and fix empty lists here.
    static const std::vector<std::vector<FieldPlace>> places = [] {
        std::vector<std::vector<FieldPlace>> all;
        for (const TableBinding& t : tables) {
            std::vector<FieldPlace> fields;
            for (const FieldBinding& f : *t.fields) fields.push_back(FieldPlace{f.type, f.offset, f.size});
            all.push_back(fields);
        }
        return all;
    }();
    return places[size_t(slot)];
}

// A field that cannot be read leaves the instance's value as the engine put it, which is
// blank; a record that cannot be read at all leaves every field blank.
void get_fields(int slot, void* instance) {
    if (engine_get_fields(record_handles[slot], field_places(slot), instance) == ENGINE_OK) return;
    unsigned char* base = static_cast<unsigned char*>(instance);
    // An alpha field becomes empty by its first byte alone; the other kinds have all their bytes
    // cleared, which reads as 0.
    for (const FieldBinding& f : *tables[slot].fields)
        std::memset(base + f.offset, 0, f.type == FieldType::alpha ? 1 : f.size);
}

void put_fields(int slot, const void* instance) {
    engine_put_fields(record_handles[slot], field_places(slot), instance);
}

}  // namespace

void get_service() { get_fields(SLOT_SERVICE, &service_rec); }
void put_service() { put_fields(SLOT_SERVICE, &service_rec); }
void get_customer() { get_fields(SLOT_CUSTOMER, &customer_rec); }
void put_customer() { put_fields(SLOT_CUSTOMER, &customer_rec); }
void get_bill_header() { get_fields(SLOT_BILL_HEADER, &bill_header_rec); }
void put_bill_header() { put_fields(SLOT_BILL_HEADER, &bill_header_rec); }
void get_bill_line() { get_fields(SLOT_BILL_LINE, &bill_line_rec); }
void put_bill_line() { put_fields(SLOT_BILL_LINE, &bill_line_rec); }
void get_receipt() { get_fields(SLOT_RECEIPT, &receipt_rec); }
void put_receipt() { put_fields(SLOT_RECEIPT, &receipt_rec); }
void get_company() { get_fields(SLOT_COMPANY, &company_rec); }
void put_company() { put_fields(SLOT_COMPANY, &company_rec); }
void get_audit() { get_fields(SLOT_AUDIT, &audit_rec); }
void put_audit() { put_fields(SLOT_AUDIT, &audit_rec); }
void get_record(int slot) { get_fields(slot, tables[slot].instance); }

const char* table_name(int slot) { return tables[slot].name; }

const std::vector<FieldDef>& table_fields(int slot) {
    // Must stay static: table_layouts hands out pointers to these inner lists, which have to
    // outlive the call.
    static const std::vector<std::vector<FieldDef>> defs = [] {
        std::vector<std::vector<FieldDef>> all;
        for (const TableBinding& t : tables) {
            std::vector<FieldDef> fields;
            for (const FieldBinding& f : *t.fields) fields.push_back(FieldDef{f.name, f.type, f.width});
            all.push_back(fields);
        }
        return all;
    }();
    return defs[size_t(slot)];
}

// The field must lie between 1 and the number of fields in the slot's list. For example,
// SLOT_BILL_HEADER and 10 take index 9, bill_date, whose value comes back in whole while text
// stays empty and number 0.
InstanceField instance_field(int slot, int field) {
    const FieldBinding& f = (*tables[slot].fields)[size_t(field - 1)];
    const char* at = static_cast<const char*>(tables[slot].instance) + f.offset;
    InstanceField value{f.type, "", 0, 0};
    switch (f.type) {
    case FieldType::alpha: value.text.assign(at, strnlen(at, f.size)); break;
    // The member has two bytes, so it is copied at its own size and then widened; copying four
    // would take in bytes beyond it.
    case FieldType::short_int: {
        int16_t whole;
        std::memcpy(&whole, at, sizeof whole);
        value.whole = whole;
        break;
    }
    case FieldType::long_int:
    case FieldType::date: std::memcpy(&value.whole, at, sizeof value.whole); break;
    case FieldType::number: std::memcpy(&value.number, at, sizeof value.number); break;
    }
    return value;
}

std::vector<TableLayout> table_layouts() {
    std::vector<TableLayout> layouts;
    for (int slot = 0; slot < TABLE_COUNT; ++slot)
        layouts.push_back(TableLayout{table_name(slot), &table_fields(slot)});
    // Books of an earlier version have no audit table until the program's next start.
    layouts.push_back(TableLayout{AUDIT_TABLE, &table_fields(SLOT_AUDIT), true});
    return layouts;
}
