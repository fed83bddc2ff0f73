// The engine itself, through its own calls: a scan, look-ups by key and record numbers.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "families.h"
#include "platform/engine.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"
#include "yardstick.h"

namespace engine_bench {

namespace {

// One landing place for each kind of field, overwritten by the next field of that kind, since the
// rows time the reading and never use the values. The text array must hold the widest alpha field
// of the tables read here with its terminator, because the read is given the field's own width and
// not the size of this array.
struct Fields {
    char text[72];
    double number;
    int32_t integer;
};

// Every field of the current record of a slot, as the get operations read them.
void read_engine_fields(int slot, Fields& out) {
    const std::vector<FieldDef>& fields = table_fields(slot);
    int16_t record = record_handles[slot];
    for (size_t i = 0; i < fields.size(); ++i) {
        // The engine numbers fields from 1 and the layout vector from 0, so fields[0] is field 1.
        int field = int(i) + 1;
        switch (fields[i].type) {
        case FieldType::alpha: engine_get_alpha(record, field, fields[i].width + 1, out.text); break;
        case FieldType::number: engine_get_number(record, field, &out.number); break;
        // Read into a 16-bit local and widened afterwards; the address of out.integer would be
        // that of a 32-bit variable.
        case FieldType::short_int: {
            int16_t value;
            engine_get_short(record, field, &value);
            out.integer = value;
            break;
        }
        case FieldType::long_int:
        case FieldType::date: engine_get_long(record, field, &out.integer); break;
        }
    }
}

// The ways of this row fill in only the count, so the number of lines met is all that the
// agreement check compares.
void scan_row(int runs) {
    Fields fields;
    Ways scan;
    scan.program = [&] {
        Outcome out;
        open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
        int16_t table = table_handles[SLOT_BILL_LINE];
        // Any nonzero status ends the loop, the end of the table and a failure alike. A scan cut
        // short still shows, as its count then differs from the yardsticks'.
        for (int16_t s = engine_first_record(table); s == 0; s = engine_next_record(table)) {
            engine_get_record(table, record_handles[SLOT_BILL_LINE]);
            read_engine_fields(SLOT_BILL_LINE, fields);
            ++out.count;
        }
        close_all_tables();
        return out;
    };
    scan.prepared = [&] {
        Outcome out;
        Query lines("SELECT * FROM TK_SCBLN ORDER BY line_key");
        while (lines.row()) {
            read_columns(lines);
            ++out.count;
        }
        return out;
    };
    // Counts the rows without handing any field to the caller, so it does less than the other two
    // ways and is a floor for the time, not a like-for-like scan.
    scan.set_based = [&] {
        Query lines("SELECT count(*) FROM TK_SCBLN");
        lines.row();
        return Outcome{long(lines.column_integer(0)), 0, 0};
    };
    measure("engine: scan the bill lines in key order", scan, runs);
}

// No set-based way is given, so the table shows a dash for it. Neither way notes the bills it
// meets, which leaves the count as the thing compared.
void lookups_row(int runs, const std::vector<long>& order) {
    Fields fields;
    Ways lookups;
    lookups.compare_order = false;
    lookups.program = [&] {
        Outcome out;
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        int16_t table = table_handles[SLOT_BILL_HEADER], record = record_handles[SLOT_BILL_HEADER];
        // Five characters and the terminator, enough for bill 99999, the largest number the
        // benchmark's options let a book reach.
        char key[6];
        for (long bill : order) {
            make_bill_key(key, sizeof key, bill);
            // The search takes its key from this record, so the record is emptied of the header
            // read last before field 1 is filled. Emptying it after the put would wipe the key.
            engine_empty_record(record);
            engine_put_alpha(record, 1, key);
            // Only a header both found and read is counted, so a bill that one way alone misses
            // fails the row.
            if (engine_search_key(table, record, 1, 0) == 0 && engine_get_record(table, record) == 0) {
                read_engine_fields(SLOT_BILL_HEADER, fields);
                ++out.count;
            }
        }
        close_all_tables();
        return out;
    };
    lookups.prepared = [&] {
        Outcome out;
        // One transaction around all the look-ups spares SQLite from starting and ending a read
        // transaction for each statement.
        execute("BEGIN");
        Query find("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
        char key[6];
        for (long bill : order) {
            make_bill_key(key, sizeof key, bill);
            if (find.text(1, key).row()) {
                read_columns(find);
                ++out.count;
            }
            // SQLite refuses to bind a statement that has been stepped and not reset, so this runs
            // after a miss as well as a hit.
            find.reset();
        }
        execute("COMMIT");
        return out;
    };
    measure("engine: look up every bill header by key", lookups, runs, "(random order)");
}

// Adds up positions in key order in the cents of the outcome. With 90000 headers numbered from 1
// without a gap each way comes to 90000 * 90001 / 2 = 4,050,045,000, which needs the 64-bit sum.
void gotos_row(int runs, const std::vector<long>& order) {
    Fields fields;
    Ways gotos;
    gotos.compare_order = false;
    gotos.program = [&] {
        Outcome out;
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        int16_t table = table_handles[SLOT_BILL_HEADER];
        for (long number : order) {
            int32_t position = 0;
            engine_goto_record(table, int32_t(number));
            engine_get_record(table, record_handles[SLOT_BILL_HEADER]);
            read_engine_fields(SLOT_BILL_HEADER, fields);
            // The position is asked of the engine, not taken from the loop, so that the sum also
            // proves where the goto landed.
            engine_current_record_number(table, &position);
            out.cents += position;
            ++out.count;
        }
        close_all_tables();
        return out;
    };
    gotos.prepared = [&] {
        // Without record numbers the keys are read once into an array in key order; the
        // position is the index into it.
        Outcome out;
        execute("BEGIN");
        Query keys("SELECT bill_number FROM TK_SCBHD ORDER BY bill_number");
        Query find("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
        std::vector<std::string> key_array;
        while (keys.row()) key_array.emplace_back(keys.column_text(0));
        // Number 1 is key_array[0]. The index is not checked, so the table must hold at least as
        // many headers as the order has numbers.
        for (long number : order) {
            if (find.text(1, key_array[size_t(number - 1)].c_str()).row()) {
                read_columns(find);
                out.cents += number;
                ++out.count;
            }
            find.reset();
        }
        execute("COMMIT");
        return out;
    };
    gotos.set_based = [&] {
        Outcome out;
        Query numbered("SELECT row_number() OVER (ORDER BY bill_number), * FROM TK_SCBHD");
        while (numbered.row()) {
            read_columns(numbered);
            out.cents += numbered.column_integer(0);
            ++out.count;
        }
        return out;
    };
    measure("engine: goto every record number, its number", gotos, runs,
            "(random order; prepared: keys in an array; set: row_number())");
}

// Timed once and filed directly, without the warm-up of measure, because a repeat would no longer
// be a first count. The two zeros make the table show dashes for the yardsticks.
void first_count_row() {
    if (!wanted("engine: open the headers")) return;
    double start = wall_now();
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    int32_t count = 0;
    engine_record_count(table_handles[SLOT_BILL_HEADER], &count);
    double first_count = wall_now() - start;
    close_all_tables();
    rows.push_back({"engine: open the headers, first record count", first_count, 0, 0, "(reads the keys, once)"});
}

}  // namespace

void engine_rows(int runs, long bills) {
    std::vector<long> order(static_cast<size_t>(bills));
    for (long i = 0; i < bills; ++i) order[size_t(i)] = i + 1;
    // The fixed seed gives the same order on every start with the same library and number of
    // bills, and the look-ups and gotos share it, so their times can be compared between runs.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    scan_row(runs);
    lookups_row(runs, order);
    gotos_row(runs, order);
    first_count_row();
}

}  // namespace engine_bench
