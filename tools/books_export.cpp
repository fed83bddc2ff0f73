/*
 * Writes the tables of the books as CSV files, then one more file with the open bills by age. Each
 * table is described by a TableExport whose wanted function looks at the record in memory and says
 * whether it goes out. The rows are built in a string and written only when the table is complete.
 * The order of the tables matters: the bills come before their lines, because choosing the bills
 * gathers the numbers by which the lines are chosen. All reading happens between one open_books
 * and one close_books.
 */
#include "books_export.h"

#include <functional>
#include <set>

#include "book_values.h"
#include "book_writer.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "reports/aging.h"
#include "store/books.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

namespace {

// Fields that hold keys of the books, padded with blanks to their width.
const std::set<std::string> padded_keys = {
    "number", "code", "bill_number", "customer_number", "service_code", "repeat_service_code", "record_key"};

// Only a field with a comma, quote or line break is quoted, and quotes inside it are doubled: 5"
// pipe, cut becomes "5"" pipe, cut".
std::string csv_field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void add_row(std::string* csv, const std::vector<std::string>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) csv->push_back(',');
        csv->append(csv_field(fields[i]));
    }
    *csv += "\r\n";
}

std::string field_text(const FieldDef& def, const InstanceField& field) {
    switch (field.type) {
    case FieldType::alpha: return cp437_to_utf8(padded_keys.count(def.name) ? trimmed_key(field.text) : field.text);
    case FieldType::short_int:
        // The flag is stored as a character code in a whole number, so 89 comes out as Y. Any
        // other value is written as its number, not hidden.
        if (std::string(def.name) == "taxable" && (field.whole == 'Y' || field.whole == 'N'))
            return std::string(1, char(field.whole));
        return whole_decimal(field.whole);
    case FieldType::long_int: return whole_decimal(field.whole);
    case FieldType::date: return iso_date(field.whole);
    case FieldType::number: return shortest_decimal(field.number);
    }
    return "";
}

// The key of a line or receipt, "0010204", as its bill number and sequence.
bool split_sequence_key(const std::string& key, long* bill, long* sequence) {
    // The length is tested first, since substr(5) needs a key that long. After false the outputs
    // may be half set, so callers go by the result.
    return key.size() == 7 && key_number(key.substr(0, 5), bill) && key_number(key.substr(5), sequence);
}

struct TableExport {
    int slot;
    const char* file;
    bool sequence_key;
    std::function<bool()> wanted;  // the record in memory goes into the file
};

std::vector<std::string> header_row(const TableExport& table) {
    std::vector<std::string> names;
    for (const FieldDef& def : table_fields(table.slot)) {
        names.push_back(def.name);
        // The size is 1 only just after the key's own name, which puts the two extra columns
        // second and third. record_row must add its fields at the same place.
        if (table.sequence_key && names.size() == 1) {
            names.push_back("bill_number");
            names.push_back("sequence");
        }
    }
    return names;
}

std::vector<std::string> record_row(const TableExport& table) {
    const std::vector<FieldDef>& defs = table_fields(table.slot);
    std::vector<std::string> fields;
    for (size_t i = 0; i < defs.size(); ++i) {
        // instance_field counts fields from 1, the layout from 0.
        InstanceField field = instance_field(table.slot, int(i + 1));
        fields.push_back(field_text(defs[i], field));
        if (table.sequence_key && i == 0) {
            long bill = 0, sequence = 0;
            bool split = split_sequence_key(field.text, &bill, &sequence);
            // A key that cannot be split gives two empty fields, so that the later columns stay
            // under their names.
            fields.push_back(split ? whole_decimal(bill) : "");
            fields.push_back(split ? whole_decimal(sequence) : "");
        }
    }
    return fields;
}

long table_csv(const TableExport& table, std::string* csv) {
    add_row(csv, header_row(table));
    // A table with no handle gives a file with the header row alone and does not fail the export.
    if (table_handles[table.slot] == -1) return 0;
    long rows = 0;
    for_each_record(table.slot, [&] {
        // wanted is called once for each record and may note something about it, as the one for
        // bills does. Returning true skips the record and continues the loop.
        if (!table.wanted()) return true;
        add_row(csv, record_row(table));
        ++rows;
        return true;
    });
    return rows;
}

long aging_csv(int32_t aging_date, std::string* csv) {
    add_row(csv, {"aging_date", "bill_number", "customer_number", "ship_name", "bill_date", "age_days", "current",
                  "days_30_59", "days_60_89", "days_90_over"});
    const std::string as_of = iso_date(aging_date);
    long rows = 0;
    for_each_record(SLOT_BILL_HEADER, [&] {
        AgedBill aged;
        // A bill for which age_bill gives false gets no row.
        if (!age_bill(aging_date, &aged)) return true;
        const BillHeaderRec& bill = bill_header_rec;
        std::vector<std::string> row = {as_of,
                                        trimmed_key(bill.bill_number),
                                        trimmed_key(bill.customer_number),
                                        cp437_to_utf8(bill.ship_name),
                                        iso_date(bill.bill_date),
                                        whole_decimal(long(aged.age))};
        // The amount stands in one age column and the others stay empty: column 1 puts it under
        // days_30_59. The columns named in the header row must match AGE_COLUMNS in number and
        // order.
        for (int column = 0; column < AGE_COLUMNS; ++column)
            row.push_back(column == aged.column ? cents_decimal(aged.owed) : "");
        add_row(csv, row);
        ++rows;
        return true;
    });
    return rows;
}

bool in_choice(const ExportChoice& choice, int32_t date) {
    // Both limits are inclusive, so equal ones choose a single day.
    return (choice.from == 0 || date >= choice.from) && (choice.to == 0 || date <= choice.to);
}

bool write_files(const std::string& directory, const std::string& folder, const ExportChoice& choice,
                 std::vector<ExportedFile>* files, std::string* problem) {
    const std::string model = books_model(directory);
    std::set<long> bills;
    auto always = [] { return true; };
    const TableExport tables[] = {
        {SLOT_CUSTOMER, "customers.csv", false, always},
        {SLOT_SERVICE, "services.csv", false, always},
        {SLOT_BILL_HEADER, "bills.csv", false,
         [&] {
             long number = 0;
             if (!in_choice(choice, bill_header_rec.bill_date)) return false;
             // A bill whose key is no number is still exported, but with limits set none of its
             // lines can be matched to it.
             if (key_number(bill_header_rec.bill_number, &number)) bills.insert(number);
             return true;
         }},
        // Without limits every line goes, one that belongs to no bill too.
        {SLOT_BILL_LINE, "bill_lines.csv", true,
         [&] {
             long bill = 0, sequence = 0;
             if (choice.from == 0 && choice.to == 0) return true;
             return split_sequence_key(bill_line_rec.line_key, &bill, &sequence) && bills.count(bill) > 0;
         }},
        {SLOT_RECEIPT, "receipts.csv", true, [&] { return in_choice(choice, receipt_rec.receipt_date); }},
        // Who did what, whole whatever the period: books of an earlier version that have
        // no audit table yet give the header alone.
        {SLOT_AUDIT, "audit.csv", false, always},
    };
    for (const TableExport& table : tables) {
        std::string csv;
        long rows = table_csv(table, &csv);
        // The first failure ends the export. Files written before it stay in the folder, and files
        // lists just those. The model is the file whose mode and group the new ones take.
        if (!write_file_like(folder + "/" + table.file, csv, model, problem)) return false;
        files->push_back(ExportedFile{table.file, rows});
    }
    std::string csv;
    long rows = aging_csv(choice.aging_date, &csv);
    if (!write_file_like(folder + "/aging.csv", csv, model, problem)) return false;
    files->push_back(ExportedFile{"aging.csv", rows});
    return true;
}

}  // namespace

bool export_books(const std::string& directory, const std::string& folder, const ExportChoice& choice,
                  std::vector<ExportedFile>* files, std::string* problem) {
    const BooksPlace place = books_place(directory);
    std::string why;
    if (place.on_server && reach_books(directory, &why) != ENGINE_OK) {
        *problem = "the books on the server " + place.shown + " cannot be read: " + why;
        return false;
    }
    // Tested before the folder is made, so that a mistyped directory leaves no empty folder
    // behind.
    if (!place.on_server && !books_exist(directory)) {
        *problem = "there are no books in " + directory;
        return false;
    }
    if (!make_directory_like(folder, directory, problem)) return false;
    // The files are written only when the open succeeded, so problem holds the reason of the step
    // that failed.
    bool written = open_books(directory, problem) && write_files(directory, folder, choice, files, problem);
    close_books();
    return written;
}
