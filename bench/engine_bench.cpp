// Times the program's table layer, its keyed-table engine and its bulk screens (the purge,
// marking every bill printed) on a generated book of bills (the large book of
// tallyon-setup), each row against two yardsticks on the same file in the same run:
// prepared SQLite statements doing the same reads or writes in one transaction, and the
// one set-based SQL statement that computes the same result. Every row is run once to
// warm up and then several times; the medians are printed, and the three ways must agree
// on what they computed.
//
// usage: engine_bench [--bills N] [--runs N] [--dir DIR] [--only TEXT]
// --dir puts the book on the disk to be measured; --only runs the rows whose label has
// the text in it.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "billing/lookups.h"
#include "book_writer.h"
#include "demo_book.h"
#include "platform/console.h"
#include "platform/engine.h"
#include "platform/key_codes.h"
#include "platform/script_console.h"
#include "store/keys.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/table_layouts.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "utils/purge.h"

namespace {

struct Options {
    long bills = 90000;
    int runs = 5;
    std::string where = std::filesystem::temp_directory_path().string();
    std::string only;
};

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--bills" && i + 1 < argc) options.bills = std::atol(argv[++i]);
        else if (arg == "--runs" && i + 1 < argc) options.runs = std::atoi(argv[++i]);
        else if (arg == "--dir" && i + 1 < argc) options.where = argv[++i];
        else if (arg == "--only" && i + 1 < argc) options.only = argv[++i];
        else fail("usage: engine_bench [--bills N] [--runs N] [--dir DIR] [--only TEXT]");
    }
    // A bill number above 99999 would not fit the five digits it has in the keys. atol turns text
    // without a number into 0, which is refused here too. From 10000 on, the 2000 header updates
    // that start at bills / 2 stay inside the book: 5000 to 6999.
    if (options.bills < 10000 || options.bills > 99999) fail("--bills takes 10000 to 99999");
    if (options.runs < 1) fail("--runs takes a number from 1");
    return options;
}

// Seconds of the steady clock, which does not step back when the system time is set; only the
// difference between two calls means something.
double wall_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of this process, all its threads together. Time spent waiting is not in it,
// so a busy machine disturbs it less than wall_now.
double cpu_now() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What a way of doing the work computed: how many things, a sum in cents, and a hash of
// the order in which it met the bills.
struct Outcome {
    long count = 0;
    long long cents = 0;
    unsigned long long order = 0;
    double seconds = 0;  // when set, the time of the work without what it needed first
    // seconds is left out, because two ways that agree still take different times.
    bool operator==(const Outcome& other) const {
        return count == other.count && cents == other.cents && order == other.order;
    }
};

// Rounds to the nearest cent, because a product can fall just short: 0.29 * 100 is
// 28.999999999999996 in a double and has to give 29.
long long to_cents(double amount) { return std::llround(amount * 100); }
// Multiplying before adding makes the result depend on the order: bills 1, 2 give 1000005 and 2, 1
// give 2000007. The unsigned value wraps on overflow, the same for every way.
void note_bill(Outcome& out, long bill) { out.order = out.order * 1000003u + unsigned(bill); }

// The yardstick connection: plain SQLite on the same database file.

sqlite3* sql = nullptr;

// One prepared statement on sql, finalized when the object goes. sql must be open before a Query
// is made, and each Query must be gone before sqlite3_close, which refuses while statements
// remain.
struct Query {
    explicit Query(const std::string& text) {
        if (sqlite3_prepare_v2(sql, text.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            fail(std::string(sqlite3_errmsg(sql)) + " in " + text);
    }
    ~Query() { sqlite3_finalize(statement); }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, so the caller may
    // overwrite its key buffer at once. A statement that has been stepped must be reset before it
    // is bound again.
    Query& text(int index, const char* value) {
        sqlite3_bind_text(statement, index, value, -1, SQLITE_TRANSIENT);
        return *this;
    }
    Query& integer(int index, long long value) {
        sqlite3_bind_int64(statement, index, value);
        return *this;
    }
    // True leaves the statement on a row whose columns can be read; false means the rows are used
    // up. Any other result, a busy database among them, goes to fail.
    bool row() {
        int result = sqlite3_step(statement);
        if (result == SQLITE_ROW) return true;
        if (result != SQLITE_DONE) fail(sqlite3_errmsg(sql));
        return false;
    }
    // Steps to the end, throwing rows away, and resets, so a statement run this way can be bound
    // again straight off. The bound values survive the reset.
    void run() {
        while (row()) {
        }
        sqlite3_reset(statement);
    }
    void reset() { sqlite3_reset(statement); }
    // The pointer holds only until the statement is stepped, reset or finalized; callers that need
    // the text longer copy it. NULL comes back as an empty text.
    const char* column_text(int column) {
        const unsigned char* value = sqlite3_column_text(statement, column);
        return value ? reinterpret_cast<const char*>(value) : "";
    }
    long long column_integer(int column) { return sqlite3_column_int64(statement, column); }
    double column_number(int column) { return sqlite3_column_double(statement, column); }

    sqlite3_stmt* statement = nullptr;
};

void execute(const char* text) {
    if (sqlite3_exec(sql, text, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(sql));
}

// What a get operation does with a row: every column into a variable of its own.
struct Columns {
    // read_columns indexes these by column number, so a query handed to it may have at most 16
    // columns. The widest here is the numbered header query: row_number() and 14 header columns
    // make 15.
    char texts[16][64];
    double numbers[16];
    long long integers[16];
};
Columns columns;

// Copies the current row into columns, which all queries share. A later row of another query
// overwrites it, so a caller keeps what it needs in locals first.
void read_columns(Query& query) {
    int n = sqlite3_column_count(query.statement);
    for (int i = 0; i < n; ++i) {
        // The type of the stored value, not a declared one, picks the array. A NULL only empties
        // the text, and the other two arrays keep what an earlier row left.
        switch (sqlite3_column_type(query.statement, i)) {
        case SQLITE_TEXT: {
            const char* text = query.column_text(i);
            // Text longer than 63 bytes is cut, leaving room for the terminator.
            size_t size = std::min(std::strlen(text), sizeof columns.texts[i] - 1);
            std::memcpy(columns.texts[i], text, size);
            columns.texts[i][size] = '\0';
            break;
        }
        case SQLITE_INTEGER: columns.integers[i] = query.column_integer(i); break;
        case SQLITE_FLOAT: columns.numbers[i] = query.column_number(i); break;
        default: columns.texts[i][0] = '\0'; break;
        }
    }
}

// Column numbers of the rows that the yardsticks read with SELECT *.
constexpr int H_NUMBER = 0, H_DATE = 9, H_PRINTED = 10, H_AMOUNT = 11, H_BALANCE = 13;
constexpr int L_EXTENSION = 7;
constexpr int R_DATE = 2, R_AMOUNT = 3;

// Every field of a bill header written back by its key, as the engine writes a record
// whose key stays.
const char* const UPDATE_HEADER =
    "UPDATE TK_SCBHD SET (customer_number, ship_name, ship_address, ship_city, ship_state, ship_zip,"
    " tax_rate, po_number, bill_date, printed, bill_amount, tax_amount, balance_due) ="
    " (?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) WHERE bill_number = ?1";

// The key range of a bill's lines or receipts ("%05ld%02d"), from a bill number column.
std::string sequence_range(const char* key_column, const char* bill_column) {
    // The cast drops leading zeros or blanks, and printf pads again: bill 42 gives the range
    // '0004200' to '0004299', which holds sequences 00 to 99.
    std::string bill = std::string("CAST(") + bill_column + " AS INTEGER)";
    return std::string(key_column) + " BETWEEN printf('%05d00', " + bill + ") AND printf('%05d99', " + bill + ")";
}

// Rows of the table.

struct Row {
    std::string label;
    double program = 0, prepared = 0, set_based = 0;  // medians in seconds; 0: not measured
    std::string note;
    // Medians of the ratios of runs made one after the other, which a busy machine
    // disturbs less than the ratio of the medians; 0: not measured.
    double to_prepared = 0, to_set_based = 0;
};
std::vector<Row> rows;
std::string memory_line;
std::string only_rows;

// Without --only every label passes. The rows made outside measure pass only the common start of
// what they print, so --only is matched against that start: "invoice" brings both pick list rows.
bool wanted(const std::string& label) { return label.find(only_rows) != std::string::npos; }

struct Ways {
    std::function<Outcome()> program, prepared, set_based;
    // When false, agree ignores the order hash and compares only count and cents.
    bool compare_order = true;
    int most_runs = 25;  // rows that use up the book run at most this often
};

// Runs each way once untimed, checks that their figures agree, then times them in rounds and
// stores one Row. The first outcome of the program is what every later run, its own included, is
// held against, so a way must compute the same figures each time it is called.
void measure(const std::string& label, const Ways& ways, int runs, const std::string& note = "") {
    if (!wanted(label)) return;
    std::fprintf(stderr, "  %s\n", label.c_str());
    double warm_up = wall_now();
    Outcome expected = ways.program();
    // A way that sets seconds has timed its own work without the preparation, and that figure is
    // preferred.
    warm_up = expected.seconds > 0 ? expected.seconds : wall_now() - warm_up;
    auto agree = [&](const Outcome& got, const char* who) {
        Outcome a = expected, b = got;
        if (!ways.compare_order) a.order = b.order = 0;
        if (!(a == b))
            fail(label + ": the " + who + " way computed " + std::to_string(got.count) + "/" +
                 std::to_string(got.cents) + ", the program " + std::to_string(expected.count) + "/" +
                 std::to_string(expected.cents));
    };
    if (ways.prepared) agree(ways.prepared(), "prepared");
    if (ways.set_based) agree(ways.set_based(), "set-based");
    // Quick rows run more often, so that their medians hold still on a busy machine.
    if (warm_up > 0) runs = std::max(runs, std::min(25, int(1.0 / warm_up)));
    // most_runs has the last word, also over --runs, because a row that uses up the book must not
    // run more often than it allows. A warm-up of 0.1 s raises five runs to 10 above, and a
    // most_runs of 3 brings them down to 3; at least one run remains.
    runs = std::max(1, std::min(runs, ways.most_runs));
    std::vector<double> program, prepared, set_based;
    auto time = [&](const std::function<Outcome()>& way, std::vector<double>& into, const char* who) {
        double start = wall_now();
        Outcome got = way();
        double seconds = wall_now() - start;
        into.push_back(got.seconds > 0 ? got.seconds : seconds);
        agree(got, who);
    };
    // The ways take turns within a round, so that run i of one is close in time to run i of the
    // others; ratios relies on that pairing.
    for (int run = 0; run < runs; ++run) {
        time(ways.program, program, "program's");
        if (ways.prepared) time(ways.prepared, prepared, "prepared");
        if (ways.set_based) time(ways.set_based, set_based, "set-based");
    }
    // Divides run by run: program times of 10, 30 and 12 ms against 5, 15 and 6 ms give 2 each
    // time, although the middle round was slowed. A yardstick that was not run gives 0.
    auto ratios = [&](const std::vector<double>& yardstick) {
        if (yardstick.empty()) return 0.0;
        std::vector<double> each;
        for (size_t i = 0; i < program.size(); ++i) each.push_back(program[i] / yardstick[i]);
        return median(each);
    };
    rows.push_back({label, median(program), prepared.empty() ? 0 : median(prepared),
                    set_based.empty() ? 0 : median(set_based), note, ratios(prepared), ratios(set_based)});
}

// Below 10 ms three decimals are kept: 0.004217 gives 4.217ms and 0.0123 gives 12.3ms.
std::string milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 0.01 ? "%.3fms" : "%.1fms", seconds * 1e3);
    return text;
}

void print_rows() {
    std::printf("\n%-46s %10s %10s %6s %10s %6s\n", "work (medians; x: of the paired runs)", "program",
                "prepared", "x", "set-based", "x");
    for (const Row& r : rows) {
        std::printf("%-46s %10s", r.label.c_str(), milliseconds(r.program).c_str());
        if (r.prepared > 0) std::printf(" %10s %6.2f", milliseconds(r.prepared).c_str(), r.to_prepared);
        else std::printf(" %10s %6s", "-", "");
        if (r.set_based > 0) std::printf(" %10s %6.2f", milliseconds(r.set_based).c_str(), r.to_set_based);
        else std::printf(" %10s %6s", "-", "");
        if (!r.note.empty()) std::printf("  %s", r.note.c_str());
        std::printf("\n");
    }
}

// The engine itself: scans, look-ups and record numbers through its own calls.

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
        int field = int(i) + 1;
        switch (fields[i].type) {
        case FieldType::alpha: engine_get_alpha(record, field, fields[i].width + 1, out.text); break;
        case FieldType::number: engine_get_number(record, field, &out.number); break;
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

void engine_rows(int runs, long bills) {
    // Holds the numbers 1 to bills, used as bill numbers in the look-up row and as record numbers
    // in the goto row. The fixed seed 7 gives every way and run the same random order.
    std::vector<long> order(static_cast<size_t>(bills));
    for (long i = 0; i < bills; ++i) order[size_t(i)] = i + 1;
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    Fields fields;

    Ways scan;
    scan.program = [&] {
        Outcome out;
        open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
        int16_t table = table_handles[SLOT_BILL_LINE];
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
    scan.set_based = [&] {
        Query lines("SELECT count(*) FROM TK_SCBLN");
        lines.row();
        return Outcome{long(lines.column_integer(0)), 0, 0};
    };
    measure("engine: scan the bill lines in key order", scan, runs);

    Ways lookups;
    lookups.compare_order = false;
    lookups.program = [&] {
        Outcome out;
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        int16_t table = table_handles[SLOT_BILL_HEADER], record = record_handles[SLOT_BILL_HEADER];
        char key[6];
        for (long bill : order) {
            make_bill_key(key, sizeof key, bill);
            // The key is written into field 1 of an emptied record before searching, so that
            // nothing of the bill found before stays in it.
            engine_empty_record(record);
            engine_put_alpha(record, 1, key);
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
        execute("BEGIN");
        Query find("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
        char key[6];
        for (long bill : order) {
            make_bill_key(key, sizeof key, bill);
            if (find.text(1, key).row()) {
                read_columns(find);
                ++out.count;
            }
            find.reset();
        }
        execute("COMMIT");
        return out;
    };
    measure("engine: look up every bill header by key", lookups, runs, "(random order)");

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
            engine_current_record_number(table, &position);
            // Adding up the positions checks that the gotos landed where they should: 90000 bills
            // give 90000 * 90001 / 2 = 4050045000, which needs the 64 bits of cents.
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
        // Record numbers start at 1 and the array at 0, hence number - 1. The book must have a
        // header for each number up to bills.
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
    // Visits the bills in key order and not in random order, but the numbers add up to the same
    // sum.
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

    if (!wanted("engine: open the headers")) return;
    double start = wall_now();
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    int32_t count = 0;
    engine_record_count(table_handles[SLOT_BILL_HEADER], &count);
    double first_count = wall_now() - start;
    close_all_tables();
    rows.push_back({"engine: open the headers, first record count", first_count, 0, 0, "(reads the keys, once)"});
}

// Report patterns through the table layer.

constexpr int DATE_KEY = 14;  // "%8ld%-5s" and its terminator
constexpr int KEY_ROOM = 32;

// Right-aligned dates compare as text the way they compare as numbers, and the bill number breaks
// ties: date 730000 and bill 00042 give two blanks and then 73000000042. Every key buffer passed
// in must have KEY_ROOM bytes.
void date_key(char* key, int32_t date, const char* bill_number) {
    std::snprintf(key, KEY_ROOM, "%8ld%-5.5s", long(date), bill_number);
}

// A bill's place in the aging, as the aging report files it.
void age_bill(Outcome& out, long bill, int32_t bill_date, double outstanding, int32_t aging_date) {
    // A bill with less than a cent outstanding counts as settled and stays out of the figures.
    if (outstanding < 0.01) return;
    int16_t age = int16_t(aging_date - bill_date);
    if (age < 0) return;
    // The columns meet at 30, 60 and 90 days: 29 falls in 0, 30 in 1, 89 in 2 and 90 in 3.
    int column = age < 30 ? 0 : age < 60 ? 1 : age < 90 ? 2 : 3;
    ++out.count;
    out.cents += to_cents(outstanding);
    // bill * 4 + column puts both into the hash without a clash, since column is at most 3: bill
    // 12 in column 3 gives 51. Bills put in another column or met in another order then fail the
    // check.
    note_bill(out, bill * 4 + column);
}

// Works in two passes: the headers are scanned and sorted by date and bill number, then each is
// fetched again by its record number and its receipts are read by sequence. No record may be added
// or removed in between, as the sort hands back record numbers only.
Outcome aging_program(int32_t aging_date) {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    if (sort_begin(DATE_KEY) != 0) fail("sort_begin");
    first_pending = true;
    char key[KEY_ROOM];
    while (next_record(SLOT_BILL_HEADER) == 0) {
        get_bill_header();
        if (bill_header_rec.bill_date > aging_date) continue;
        date_key(key, bill_header_rec.bill_date, bill_header_rec.bill_number);
        sort_add(key, current_record_number(SLOT_BILL_HEADER));
    }
    if (sort_finish() != 0) fail("sort_finish");
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_BILL_HEADER, number);
        get_bill_header();
        long bill = std::atol(bill_header_rec.bill_number);
        double outstanding = bill_header_rec.balance_due;
        // Sequences are tried from 0 until a receipt is missing. Receipts dated after the aging
        // date are added back, which gives the balance as it stood on that date: 40.00 due now and
        // 60.00 received later make 100.00.
        for (int16_t seq = 0; find_receipt(int32_t(bill), seq) == 0; ++seq)
            if (receipt_rec.receipt_date > aging_date) outstanding += receipt_rec.amount;
        age_bill(out, bill, bill_header_rec.bill_date, outstanding, aging_date);
    }
    sort_end();
    close_all_tables();
    return out;
}

Outcome aging_prepared(int32_t aging_date) {
    Outcome out;
    execute("BEGIN");
    Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
    Query header("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
    Query receipt("SELECT * FROM TK_SCREC WHERE receipt_key = ?1");
    std::vector<std::string> keys;
    sort_begin(DATE_KEY);
    char key[KEY_ROOM];
    while (scan.row()) {
        read_columns(scan);
        if (columns.integers[H_DATE] > aging_date) continue;
        keys.emplace_back(columns.texts[H_NUMBER]);
        date_key(key, int32_t(columns.integers[H_DATE]), columns.texts[H_NUMBER]);
        // The number given to the sort is the count after adding, so the first key is 1 and is
        // found again at number - 1.
        sort_add(key, int32_t(keys.size()));
    }
    sort_finish();
    for (int32_t number; (number = sort_next()) >= 0;) {
        if (!header.text(1, keys[size_t(number - 1)].c_str()).row()) fail("aging: a header went");
        read_columns(header);
        header.reset();
        // Bill, date and balance are copied out first, because read_columns overwrites columns
        // with each receipt below.
        long bill = std::atol(columns.texts[H_NUMBER]);
        int32_t bill_date = int32_t(columns.integers[H_DATE]);
        double outstanding = columns.numbers[H_BALANCE];
        char receipt_key[9];
        for (int seq = 0;; ++seq) {
            make_sequence_key(receipt_key, sizeof receipt_key, bill, seq);
            bool found = receipt.text(1, receipt_key).row();
            if (found) read_columns(receipt);
            receipt.reset();
            if (!found) break;
            if (columns.integers[R_DATE] > aging_date) outstanding += columns.numbers[R_AMOUNT];
        }
        age_bill(out, bill, bill_date, outstanding, aging_date);
    }
    sort_end();
    execute("COMMIT");
    return out;
}

Outcome aging_set_based(int32_t aging_date) {
    Outcome out;
    // The correlated sum is NULL for a bill without later receipts, and coalesce turns it into 0,
    // since adding NULL would make the whole balance NULL. Sorting by date and number gives the
    // order of the date key, which the order hash needs.
    Query aging("SELECT h.bill_number, h.bill_date, h.balance_due + coalesce((SELECT sum(r.amount)"
                " FROM TK_SCREC r WHERE " + sequence_range("r.receipt_key", "h.bill_number") +
                " AND r.receipt_date > ?1), 0) FROM TK_SCBHD h WHERE h.bill_date <= ?1"
                " ORDER BY h.bill_date, h.bill_number");
    aging.integer(1, aging_date);
    while (aging.row())
        age_bill(out, std::atol(aging.column_text(0)), int32_t(aging.column_integer(1)), aging.column_number(2),
                 aging_date);
    return out;
}

// Every bill enters the order hash, but count and cents come from its lines and receipts alone.
Outcome bills_by_date_program() {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    sort_begin(DATE_KEY);
    first_pending = true;
    char key[KEY_ROOM];
    while (next_record(SLOT_BILL_HEADER) == 0) {
        get_bill_header();
        date_key(key, bill_header_rec.bill_date, bill_header_rec.bill_number);
        sort_add(key, current_record_number(SLOT_BILL_HEADER));
    }
    sort_finish();
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_BILL_HEADER, number);
        get_bill_header();
        long bill = std::atol(bill_header_rec.bill_number);
        note_bill(out, bill);
        // The limits allow sequences 0 to 98 for lines and 0 to 97 for receipts;
        // bills_by_date_prepared passes the same 99 and 98, and the two must be changed together.
        for (int16_t seq = 0; seq < 99 && find_line(int32_t(bill), seq) == 0; ++seq) {
            ++out.count;
            out.cents += to_cents(bill_line_rec.extension);
        }
        for (int16_t seq = 0; seq < 98 && find_receipt(int32_t(bill), seq) == 0; ++seq) {
            ++out.count;
            out.cents += to_cents(receipt_rec.amount);
        }
    }
    sort_end();
    close_all_tables();
    return out;
}

// Reads the records of a bill by sequence until the first one missing.
template <typename Each>
void by_sequence(Query& query, long bill, int most, Each each) {
    char key[9];
    for (int seq = 0; seq < most; ++seq) {
        make_sequence_key(key, sizeof key, bill, seq);
        bool found = query.text(1, key).row();
        if (found) {
            read_columns(query);
            each();
        }
        query.reset();
        if (!found) break;
    }
}

Outcome bills_by_date_prepared() {
    Outcome out;
    execute("BEGIN");
    Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
    Query header("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
    Query line("SELECT * FROM TK_SCBLN WHERE line_key = ?1");
    Query receipt("SELECT * FROM TK_SCREC WHERE receipt_key = ?1");
    std::vector<std::string> keys;
    sort_begin(DATE_KEY);
    char key[KEY_ROOM];
    while (scan.row()) {
        read_columns(scan);
        keys.emplace_back(columns.texts[H_NUMBER]);
        date_key(key, int32_t(columns.integers[H_DATE]), columns.texts[H_NUMBER]);
        sort_add(key, int32_t(keys.size()));
    }
    sort_finish();
    for (int32_t number; (number = sort_next()) >= 0;) {
        if (!header.text(1, keys[size_t(number - 1)].c_str()).row()) fail("bills: a header went");
        read_columns(header);
        header.reset();
        long bill = std::atol(columns.texts[H_NUMBER]);
        note_bill(out, bill);
        by_sequence(line, bill, 99, [&] {
            ++out.count;
            out.cents += to_cents(columns.numbers[L_EXTENSION]);
        });
        by_sequence(receipt, bill, 98, [&] {
            ++out.count;
            out.cents += to_cents(columns.numbers[R_AMOUNT]);
        });
    }
    sort_end();
    execute("COMMIT");
    return out;
}

Outcome bills_by_date_set_based() {
    Outcome out;
    // The constants 0 and 1 in the third column put a bill's lines before its receipts. The joins
    // give no row for a bill that has neither, and such a bill would be absent from the order hash
    // that the other two ways build, so each bill needs at least one.
    Query bills("SELECT h.bill_date, h.bill_number, 0, l.line_key, l.extension FROM TK_SCBHD h"
                " JOIN TK_SCBLN l ON " + sequence_range("l.line_key", "h.bill_number") +
                " UNION ALL SELECT h.bill_date, h.bill_number, 1, r.receipt_key, r.amount FROM TK_SCBHD h"
                " JOIN TK_SCREC r ON " + sequence_range("r.receipt_key", "h.bill_number") +
                " ORDER BY 1, 2, 3, 4");
    std::string last;
    while (bills.row()) {
        // The rows are sorted, so a change of bill number means that a new bill begins and is
        // noted once.
        if (last != bills.column_text(1)) {
            last = bills.column_text(1);
            note_bill(out, std::atol(last.c_str()));
        }
        ++out.count;
        out.cents += to_cents(bills.column_number(4));
    }
    return out;
}

Outcome scan_all_program() {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    first_pending = true;
    for (; next_record(SLOT_BILL_HEADER) == 0; ++out.count) {
        get_bill_header();
        out.cents += to_cents(bill_header_rec.bill_amount);
    }
    // first_pending is one flag for all tables, so it is set again before each scan.
    first_pending = true;
    for (; next_record(SLOT_BILL_LINE) == 0; ++out.count) {
        get_bill_line();
        out.cents += to_cents(bill_line_rec.extension);
    }
    first_pending = true;
    for (; next_record(SLOT_RECEIPT) == 0; ++out.count) {
        get_receipt();
        out.cents += to_cents(receipt_rec.amount);
    }
    close_all_tables();
    return out;
}

Outcome scan_all_prepared() {
    Outcome out;
    execute("BEGIN");
    const std::pair<const char*, int> tables[] = {{"SELECT * FROM TK_SCBHD ORDER BY bill_number", H_AMOUNT},
                                                  {"SELECT * FROM TK_SCBLN ORDER BY line_key", L_EXTENSION},
                                                  {"SELECT * FROM TK_SCREC ORDER BY receipt_key", R_AMOUNT}};
    for (const auto& [text, amount] : tables) {
        Query scan(text);
        for (; scan.row(); ++out.count) {
            read_columns(scan);
            out.cents += to_cents(columns.numbers[amount]);
        }
    }
    execute("COMMIT");
    return out;
}

Outcome scan_all_set_based() {
    // Every amount is rounded to cents before it is added, as to_cents does in the other ways;
    // rounding only the final sum could differ through the parts below a cent. sum gives NULL for
    // an empty table, so all three tables need rows.
    Query totals("SELECT (SELECT count(*) FROM TK_SCBHD) + (SELECT count(*) FROM TK_SCBLN) +"
                 " (SELECT count(*) FROM TK_SCREC),"
                 " (SELECT sum(CAST(round(bill_amount * 100) AS INTEGER)) FROM TK_SCBHD) +"
                 " (SELECT sum(CAST(round(extension * 100) AS INTEGER)) FROM TK_SCBLN) +"
                 " (SELECT sum(CAST(round(amount * 100) AS INTEGER)) FROM TK_SCREC)");
    totals.row();
    return Outcome{long(totals.column_integer(0)), totals.column_integer(1), 0};
}

void report_rows(int runs, int32_t aging_date) {
    measure("aging reads: scan, sort, goto, receipts", {[=] { return aging_program(aging_date); },
                                                         [=] { return aging_prepared(aging_date); },
                                                         [=] { return aging_set_based(aging_date); }},
            runs, "(both yardsticks sort too)");
    measure("bills in date order, lines and receipts",
            {bills_by_date_program, bills_by_date_prepared, bills_by_date_set_based}, runs);
    Ways scan{scan_all_program, scan_all_prepared, scan_all_set_based};
    scan.compare_order = false;
    measure("scan of headers, lines and receipts", scan, runs);

    if (!wanted("sort facility")) return;
    std::vector<std::string> keys;
    char key[KEY_ROOM];
    for (long i = 0; i < 90000; ++i) {
        // Eight and five characters and the terminator make the 14 bytes of DATE_KEY. The numbers
        // from 700000 to 799999 jump about: i = 0, 1, 2 give 700000, 707919 and 715838, so the
        // keys do not arrive sorted.
        std::snprintf(key, sizeof key, "%8ld%5ld", 700000 + (i * 7919) % 100000, i);
        keys.emplace_back(key);
    }
    std::vector<double> times;
    // Run 0 warms up and is not kept, which leaves as many samples as runs.
    for (int run = 0; run <= runs; ++run) {
        double start = wall_now();
        sort_begin(DATE_KEY);
        for (size_t i = 0; i < keys.size(); ++i) sort_add(keys[i].c_str(), int32_t(i + 1));
        sort_finish();
        while (sort_next() >= 0) {
        }
        sort_end();
        if (run) times.push_back(wall_now() - start);
    }
    rows.push_back({"sort facility: 90,000 keys of 14", median(times), 0, 0, "(part of the first two rows)"});
}

// Writes through the table layer.

// Sets printed on the headers of bills first .. last, each found by key; inside a
// transaction or one commit each.
Outcome update_headers_program(long first, long last, int16_t printed, bool one_transaction) {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    if (one_transaction) begin_transaction();
    char key[6];
    for (long bill = first; bill <= last; ++bill) {
        make_bill_key(key, sizeof key, bill);
        if (find_key(SLOT_BILL_HEADER, key) != 0) continue;
        get_bill_header();
        bill_header_rec.printed = printed;
        put_bill_header();
        if (update_record(SLOT_BILL_HEADER) == 0) ++out.count;
    }
    // The commit is part of the timed work, and its failure goes to fail, because the count would
    // speak of updates that were not kept.
    if (one_transaction && commit_transaction() != 0) fail("commit_transaction");
    close_all_tables();
    return out;
}

Outcome update_headers_prepared(long first, long last, int16_t printed, bool one_transaction) {
    Outcome out;
    if (one_transaction) execute("BEGIN IMMEDIATE");
    Query find("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
    Query update(UPDATE_HEADER);
    char key[6];
    for (long bill = first; bill <= last; ++bill) {
        make_bill_key(key, sizeof key, bill);
        if (!find.text(1, key).row()) {
            find.reset();
            continue;
        }
        // The values stay valid only while find is on its row, so they are bound before
        // find.reset(); sqlite3_bind_value takes copies. Column i goes to parameter i + 1, which
        // puts the key into ?1 for the WHERE clause.
        for (int i = 0; i < 14; ++i) sqlite3_bind_value(update.statement, i + 1, sqlite3_column_value(find.statement, i));
        update.integer(H_PRINTED + 1, printed);
        find.reset();
        update.run();
        ++out.count;
    }
    if (one_transaction) execute("COMMIT");
    return out;
}

Outcome update_headers_set_based(long first, long last, int16_t printed) {
    char low[6], high[6];
    make_bill_key(low, sizeof low, first);
    make_bill_key(high, sizeof high, last);
    Query update("UPDATE TK_SCBHD SET printed = ?3 WHERE bill_number BETWEEN ?1 AND ?2");
    update.text(1, low).text(2, high).integer(3, printed).run();
    return Outcome{long(sqlite3_changes(sql)), 0, 0};
}

// Runs a menu action of the program with a key script, as the program would; the
// seconds it took.
double run_screen(void (*action)(), const std::string& script) {
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    script_console_start(script, nowhere);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    double start = wall_now();
    action();
    double seconds = wall_now() - start;
    if (script_keys_left() != 0) fail("a screen left keys unread");
    return seconds;
}

long count_of(const std::string& query) {
    Query count(query);
    count.row();
    return long(count.column_integer(0));
}

// Every way of marking starts from unprinted bills, so that each changes every bill; the
// count is that of the bills printed afterwards.
void unprint_all() { execute("UPDATE TK_SCBHD SET printed = 0"); }
long printed_bills() { return count_of("SELECT count(*) FROM TK_SCBHD WHERE printed = 1"); }

Outcome mark_all_program() {
    unprint_all();
    double seconds = run_screen(mark_bills_printed, "y{Enter}");
    return Outcome{printed_bills(), 0, 0, seconds};
}

Outcome mark_all_prepared() {
    unprint_all();
    double start = wall_now();
    execute("BEGIN IMMEDIATE");
    {
        Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
        Query update(UPDATE_HEADER);
        while (scan.row()) {
            for (int i = 0; i < 14; ++i)
                sqlite3_bind_value(update.statement, i + 1, sqlite3_column_value(scan.statement, i));
            update.integer(H_PRINTED + 1, 1);
            // The update leaves bill_number as it is, so it cannot move a row ahead of the scan
            // that is still open on the same table.
            update.run();
        }
    }
    execute("COMMIT");
    double seconds = wall_now() - start;
    return Outcome{printed_bills(), 0, 0, seconds};
}

Outcome mark_all_set_based() {
    unprint_all();
    double start = wall_now();
    execute("UPDATE TK_SCBHD SET printed = 1");
    double seconds = wall_now() - start;
    return Outcome{printed_bills(), 0, 0, seconds};
}

long bills_left() { return count_of("SELECT count(*) FROM TK_SCBHD"); }

// The purge screen on bills first .. last; the count is that of the bills gone.
Outcome purge_program(long first, long last) {
    long before = bills_left();
    double seconds = run_screen(purge_old_bills, std::to_string(first) + "{Enter}" + std::to_string(last) +
                                                     "{Enter}ny{Enter}");
    return Outcome{before - bills_left(), 0, 0, seconds};
}

// As the screen does it: the bills of the range counted with their balances, then each
// deleted with its lines and receipts.
Outcome purge_prepared(long first, long last) {
    Outcome out;
    std::vector<std::string> keys;
    long with_balance = 0;
    {
        Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
        while (scan.row()) {
            read_columns(scan);
            long bill = std::atol(columns.texts[H_NUMBER]);
            if (bill < first) continue;
            if (bill > last) break;
            if (columns.numbers[H_BALANCE] != 0) ++with_balance;
        }
    }
    execute("BEGIN IMMEDIATE");
    {
        // The range is read a second time inside the write transaction, and the deletes below work
        // from these keys; the scan is closed before the first of them.
        Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
        while (scan.row()) {
            read_columns(scan);
            long bill = std::atol(columns.texts[H_NUMBER]);
            if (bill < first) continue;
            if (bill > last) break;
            keys.emplace_back(columns.texts[H_NUMBER]);
        }
    }
    Query header("SELECT * FROM TK_SCBHD WHERE bill_number = ?1");
    Query delete_header("DELETE FROM TK_SCBHD WHERE bill_number = ?1");
    Query line("SELECT * FROM TK_SCBLN WHERE line_key = ?1");
    Query delete_line("DELETE FROM TK_SCBLN WHERE line_key = ?1");
    Query receipt("SELECT * FROM TK_SCREC WHERE receipt_key = ?1");
    Query delete_receipt("DELETE FROM TK_SCREC WHERE receipt_key = ?1");
    for (const std::string& key : keys) {
        bool found = header.text(1, key.c_str()).row();
        header.reset();
        if (found) {
            delete_header.text(1, key.c_str()).run();
            ++out.count;
        }
        long bill = std::atol(key.c_str());
        char sequence_key[9];
        // Lines may have sequences 0 to 99 and receipts 0 to 97. find and erase point to the
        // statements declared above, since a Query cannot be copied.
        for (auto [find, erase, most] : {std::tuple{&line, &delete_line, 99}, std::tuple{&receipt, &delete_receipt, 97}}) {
            for (int seq = 0; seq <= most; ++seq) {
                make_sequence_key(sequence_key, sizeof sequence_key, bill, seq);
                bool there = find->text(1, sequence_key).row();
                find->reset();
                // Sequences are taken to run without gaps, so the first one missing ends the
                // search; bill 7 with three lines deletes 0000700 to 0000702 and stops at 0000703.
                if (!there) break;
                erase->text(1, sequence_key).run();
            }
        }
    }
    execute("COMMIT");
    return out;
}

Outcome purge_set_based(long first, long last) {
    char low[6], high[6], low_sequence[9], high_sequence[9];
    make_bill_key(low, sizeof low, first);
    make_bill_key(high, sizeof high, last);
    Query count("SELECT count(*), sum(balance_due <> 0) FROM TK_SCBHD WHERE bill_number BETWEEN ?1 AND ?2");
    count.text(1, low).text(2, high).row();
    count.reset();
    execute("BEGIN IMMEDIATE");
    // The sequence keys begin with the bill number, so 0 of the first bill and 99 of the last
    // enclose all between: 0000100 to 0200099 for bills 1 to 2000.
    make_sequence_key(low_sequence, sizeof low_sequence, first, 0);
    make_sequence_key(high_sequence, sizeof high_sequence, last, 99);
    Query headers("DELETE FROM TK_SCBHD WHERE bill_number BETWEEN ?1 AND ?2");
    headers.text(1, low).text(2, high).run();
    // Taken here because sqlite3_changes tells of the latest statement, and the lines are deleted
    // next.
    long deleted = long(sqlite3_changes(sql));
    Query lines("DELETE FROM TK_SCBLN WHERE line_key BETWEEN ?1 AND ?2");
    lines.text(1, low_sequence).text(2, high_sequence).run();
    Query receipts("DELETE FROM TK_SCREC WHERE receipt_key BETWEEN ?1 AND ?2");
    receipts.text(1, low_sequence).text(2, high_sequence).run();
    execute("COMMIT");
    return Outcome{deleted, 0, 0};
}

void write_rows(int runs, long bills) {
    const long first = bills / 2, some = 2000;
    int16_t printed = 0;
    // Hands out 1, 0, 1, 0 and so on. With three calls a round, each way meets bills that hold the
    // other value, so every update is a real change.
    auto flip = [&] { return printed = int16_t(1 - printed); };
    Ways each{[&] { return update_headers_program(first, first + some - 1, flip(), false); },
              [&] { return update_headers_prepared(first, first + some - 1, flip(), false); },
              [&] { return update_headers_set_based(first, first + some - 1, flip()); }};
    each.most_runs = 3;
    measure("2000 header updates, a commit each", each, runs, "(set-based: one UPDATE)");
    Ways together{[&] { return update_headers_program(first, first + some - 1, flip(), true); },
                  [&] { return update_headers_prepared(first, first + some - 1, flip(), true); },
                  [&] { return update_headers_set_based(first, first + some - 1, flip()); }};
    measure("2000 header updates in one transaction", together, runs);
    Ways mark{mark_all_program, mark_all_prepared, mark_all_set_based};
    measure("marking screen: every bill printed", mark, runs, "(all at once: one transaction)");

    // Each purge takes the oldest bills left, as a purge of old bills does.
    long lowest = 1;
    // Gives each purge its own range, from the lowest bill on: 1 to 2000, then 2001 to 4000. The
    // bounds are inclusive, and no range is given twice, since its bills are gone.
    auto next_range = [&](long count) {
        long from = lowest;
        lowest += count;
        return std::pair{from, from + count - 1};
    };
    // The purges take at most half the book, which a small book makes smaller ones.
    const long purged = std::min(some, bills / 12);
    Ways purge{[&] { auto [a, b] = next_range(purged); return purge_program(a, b); },
               [&] { auto [a, b] = next_range(purged); return purge_prepared(a, b); },
               [&] { auto [a, b] = next_range(purged); return purge_set_based(a, b); }};
    // The warm-up and the timed runs purge 3 * purged bills a round. For 90000 bills that is 45000
    // / 6000 = 7 rounds, less one for the warm-up; for 10000, where purged is 833, it leaves a
    // single timed run.
    purge.most_runs = int(bills / 2 / (3 * purged)) - 1;
    measure("purge screen: " + std::to_string(purged) + " bills", purge, runs, "(one transaction)");
}

// Keystrokes, start-up and memory.

// Keys for a pick list, timing the work done for each: from the return of one key to
// the next wait for one, in CPU time.
struct TimedKeys : ConsoleBackend {
    std::vector<int> keys;
    size_t next = 0;
    // CPU time at which the latest key was handed out; keystroke_rows sets it before the first
    // one.
    double returned = 0;
    // One entry for each wait: the first is the work up to the first page, the later ones the work
    // for the key before.
    std::vector<double> work;

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override {
        work.push_back(cpu_now() - returned);
        int key = next < keys.size() ? keys[next++] : KEY_NONE;
        // Read last, so that the bookkeeping here is not charged to the next key.
        returned = cpu_now();
        return key;
    }
    bool key_waiting() override { return false; }
    void discard_typeahead() override {}
    void bell() override {}
    void finish() override {}
    void clear_output() override {}
};

void keystroke_rows(int runs) {
    if (!wanted("invoice pick list")) return;
    scheme = DEFAULT_COLOURS;
    std::vector<double> first_pages, page_downs;
    for (int run = 0; run <= runs; ++run) {
        auto backend = std::make_unique<TimedKeys>();
        // A fresh backend for each run starts at its first key with no work noted. Ownership
        // passes to the console below, and keys stays as a plain pointer for reading the times
        // while the console still holds the backend.
        TimedKeys* keys = backend.get();
        // When the list waits once for each key, a hundred page downs and an escape make 101
        // waits: the first ends the opening page and the other 100 each end one PgDn. The work of
        // the escape is not noted, as no wait follows it.
        for (int i = 0; i < 100; ++i) keys->keys.push_back(KEY_EXTENDED + SCAN_PGDN);
        keys->keys.push_back(KEY_ESCAPE_CODE);
        console_use(std::move(backend));
        init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        keys->returned = cpu_now();
        invoice_list();
        close_all_tables();
        if (run == 0) continue;
        first_pages.push_back(keys->work.front());
        page_downs.insert(page_downs.end(), keys->work.begin() + 1, keys->work.end());
    }
    console_use(nullptr);
    double slowest = *std::max_element(page_downs.begin(), page_downs.end());
    char note[96];
    std::snprintf(note, sizeof note, "(CPU; slowest %.2f ms; limit 2 ms)", slowest * 1e3);
    rows.push_back({"invoice pick list: open, first page", median(first_pages), 0, 0, "(CPU; counts the bills)"});
    rows.push_back({"invoice pick list: PgDn", median(page_downs), 0, 0, note});
}

// The program started in the book with an empty key script: it runs its start-up and
// ends at the first key it waits for.
void start_up_row(const std::string& book, int runs) {
    if (!wanted("start-up")) return;
    // The program is looked for beside the benchmark's own executable. The path is absolute, so it
    // still holds after the child has changed to the book's directory.
    std::string program = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "tallyon").string();
    if (!std::filesystem::exists(program)) {
        std::fprintf(stderr, "engine_bench: no %s; start-up not timed\n", program.c_str());
        return;
    }
    std::vector<double> walls, cpus;
    // Run 0 is thrown away, and twice as many as asked are kept: 5 runs give 10 samples.
    for (int run = 0; run <= runs * 2; ++run) {
        double start = wall_now();
        pid_t child = fork();
        if (child < 0) fail("fork");
        if (child == 0) {
            if (chdir(book.c_str()) != 0 || !std::freopen("/dev/null", "r", stdin) ||
                !std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
                _exit(99);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(98);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        double wall = wall_now() - start;
        // Only exit status 3 counts as having reached the first key. A crash, another status or
        // the 98 and 99 above would give times of something else.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) fail("the program did not reach its first key");
        if (run == 0) continue;
        walls.push_back(wall);
        // User and system time, whole seconds plus microseconds: 9000 and 3000 microseconds give
        // 0.012.
        cpus.push_back(double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6);
    }
    char note[80];
    std::snprintf(note, sizeof note, "(exec to first key and exit; CPU %.1f ms; limit 20 ms)", median(cpus) * 1e3);
    rows.push_back({"start-up of the program", median(walls), 0, 0, note});
}

// Peak resident memory of a child doing one piece of work, above that of an idle child.
long peak_kilobytes(const std::function<void()>& work) {
    // Each piece of work gets a child of its own, because a process's peak does not go down again.
    // An empty function measures the idle child.
    pid_t child = fork();
    if (child < 0) fail("fork");
    if (child == 0) {
        if (work) work();
        // _exit skips the exit handlers and the stdio buffers copied from the parent.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("a memory probe failed");
    // Linux gives ru_maxrss in kilobytes. This is the whole peak; memory_rows subtracts the idle
    // figure.
    return usage.ru_maxrss;
}

// Opens sql on the given book; memory_rows calls it again in its children and after them. NOMUTEX
// suits a connection used by one thread at a time. A lock held elsewhere is waited for up to 2000
// ms before SQLite reports busy.
void open_yardstick(const std::string& book) {
    if (sqlite3_open_v2(engine_database_path(book).c_str(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        fail("cannot open the book");
    sqlite3_busy_timeout(sql, 2000);
    // With FULL, a commit waits until the data has been synced to the disk, which the write rows
    // time.
    execute("PRAGMA synchronous=FULL");
}

void memory_rows(const std::string& book, int32_t aging_date) {
    if (!wanted("peak memory")) return;
    // A SQLite connection must not be carried across fork, so it is closed before the children are
    // made, and each child that needs one opens its own.
    sqlite3_close(sql);
    sql = nullptr;
    long idle = peak_kilobytes(nullptr);
    long program = peak_kilobytes([&] { aging_program(aging_date); }) - idle;
    long prepared = peak_kilobytes([&] {
        open_yardstick(book);
        aging_prepared(aging_date);
    }) - idle;
    long set_based = peak_kilobytes([&] {
        open_yardstick(book);
        aging_set_based(aging_date);
    }) - idle;
    char line[160];
    std::snprintf(line, sizeof line,
                  "peak memory of an aging run above an idle process: program %ld KB, prepared %ld KB,"
                  " set-based %ld KB", program, prepared, set_based);
    memory_line = line;
    open_yardstick(book);
}

// Makes an empty book, fills it in one engine batch and closes it again, so that the rows begin
// with a finished book.
std::string make_book(const Options& options) {
    std::string pattern = make_work_directory("tallyon-bench", options.where).string();
    if (pattern.empty()) fail("cannot make a directory in " + options.where);
    std::string error;
    double start = wall_now();
    if (!create_books(pattern, &error) || !open_books(pattern, &error)) fail(error);
    engine_begin_batch();
    int written = write_large_book(int(options.bills));
    write_company("Bench Co", written + 1, false);
    if (engine_end_batch(true) != 0) fail("the book could not be written");
    close_books();
    std::fprintf(stderr, "engine_bench: %d bills made in %s in %.1f s\n", written, pattern.c_str(),
                 wall_now() - start);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = read_options(argc, argv);
    only_rows = options.only;
    if (!db_start()) fail("the engine does not start");
    std::string book = make_book(options);
    remove_on_failure(book);
    std::filesystem::current_path(book);
    open_yardstick(book);
    // Dates count days, so this is 180 days before the program's today; later bills are left out
    // of the aging and later receipts added back.
    const int32_t aging_date = program_today() - 180;

    // The order matters: the reading rows expect bills 1 to N complete, and write_rows removes up
    // to half of them, so it runs last.
    engine_rows(options.runs, options.bills);
    report_rows(options.runs, aging_date);
    keystroke_rows(options.runs);
    start_up_row(book, options.runs);
    memory_rows(book, aging_date);
    write_rows(options.runs, options.bills);
    print_rows();
    if (!memory_line.empty()) std::printf("\n%s\n", memory_line.c_str());

    // sql and the engine are shut down before the directory is removed. An error in removing it is
    // ignored, since the results have been printed.
    sqlite3_close(sql);
    db_stop();
    std::error_code ignored;
    std::filesystem::remove_all(book, ignored);
    return 0;
}
