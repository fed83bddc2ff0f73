// Times the keyed-table engine on a generated book of bills against the same work done
// with plain SQLite statements on the same database file.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace {

constexpr long bills = 90000;

const std::vector<FieldDef> header_fields = {
    {"bill_number", FieldType::alpha, 5},  {"customer_number", FieldType::alpha, 4},
    {"ship_name", FieldType::alpha, 35},   {"ship_address", FieldType::alpha, 35},
    {"ship_city", FieldType::alpha, 25},   {"ship_state", FieldType::alpha, 2},
    {"ship_zip", FieldType::alpha, 10},    {"tax_rate", FieldType::number, 0},
    {"po_number", FieldType::alpha, 10},   {"bill_date", FieldType::date, 0},
    {"printed", FieldType::short_int, 0},  {"bill_amount", FieldType::number, 0},
    {"tax_amount", FieldType::number, 0},  {"balance_due", FieldType::number, 0},
};

const std::vector<FieldDef> line_fields = {
    {"line_key", FieldType::alpha, 8},     {"service_code", FieldType::alpha, 3},
    {"quantity", FieldType::number, 0},    {"description", FieldType::alpha, 30},
    {"unit", FieldType::alpha, 3},         {"price", FieldType::number, 0},
    {"tax", FieldType::number, 0},         {"extension", FieldType::number, 0},
};

struct Timer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double seconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

void fail(const char* what, int status) {
    std::fprintf(stderr, "engine_bench: %s failed (%d)\n", what, status);
    std::exit(1);
}

void check(int16_t status, const char* what) {
    if (status) fail(what, status);
}

std::string text(const char* format, long value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

struct Book {
    std::string directory;
    int16_t headers = -1, header_record = -1, lines = -1, line_record = -1;
    long line_count = 0;
};

void put_header(int16_t record, long bill, std::mt19937& random) {
    double amount = double(random() % 100000) / 100.0;
    engine_put_alpha(record, 1, text("%5ld", bill).c_str());
    engine_put_alpha(record, 2, text("%4ld", long(random() % 2000) + 1).c_str());
    engine_put_alpha(record, 3, text("Customer Number %ld", bill % 2000).c_str());
    engine_put_alpha(record, 4, text("%ld Main Street", bill % 900).c_str());
    engine_put_alpha(record, 5, "Springfield");
    engine_put_alpha(record, 6, "IL");
    engine_put_alpha(record, 7, "62701-1234");
    engine_put_number(record, 8, 7.25);
    engine_put_alpha(record, 9, text("PO%ld", bill).c_str());
    engine_put_date(record, 10, 738000 + int32_t(random() % 700));
    engine_put_short(record, 11, int16_t(random() % 2));
    engine_put_number(record, 12, amount);
    engine_put_number(record, 13, amount * 0.0725);
    engine_put_number(record, 14, amount);
}

void put_line(int16_t record, long bill, int sequence, std::mt19937& random) {
    char key[16];
    std::snprintf(key, sizeof key, "%05ld%02d", bill, sequence);
    double quantity = double(random() % 10 + 1), price = double(random() % 50000) / 100.0;
    engine_put_alpha(record, 1, key);
    engine_put_alpha(record, 2, text("%3ld", long(random() % 900) + 100).c_str());
    engine_put_number(record, 3, quantity);
    engine_put_alpha(record, 4, "Monthly service and support");
    engine_put_alpha(record, 5, "EA");
    engine_put_number(record, 6, price);
    engine_put_number(record, 7, quantity * price * 0.0725);
    engine_put_number(record, 8, quantity * price);
}

double generate(Book& book) {
    Timer timer;
    check(engine_create_table((book.directory + "/TK_SCBHD").c_str(), header_fields), "create TK_SCBHD");
    check(engine_create_table((book.directory + "/TK_SCBLN").c_str(), line_fields), "create TK_SCBLN");
    check(engine_open_table((book.directory + "/TK_SCBHD").c_str(), &book.headers, 0, 1), "open");
    check(engine_open_record_buffer(book.headers, &book.header_record), "buffer");
    check(engine_open_table((book.directory + "/TK_SCBLN").c_str(), &book.lines, 0, 1), "open");
    check(engine_open_record_buffer(book.lines, &book.line_record), "buffer");
    std::mt19937 random(1993);
    check(engine_begin_batch(), "begin batch");
    for (long bill = 1; bill <= bills; ++bill) {
        put_header(book.header_record, bill, random);
        check(engine_insert_record(book.headers, book.header_record), "insert header");
        int line_total = 2 + int(random() % 3);
        for (int sequence = 0; sequence < line_total; ++sequence, ++book.line_count) {
            put_line(book.line_record, bill, sequence, random);
            check(engine_insert_record(book.lines, book.line_record), "insert line");
        }
    }
    check(engine_end_batch(true), "end batch");
    return timer.seconds();
}

// What a get operation does with a record: every field into its variable.
struct Fields {
    char texts[8][40];
    double numbers[8];
    int32_t integers[4];
};

void read_engine_fields(int16_t record, const std::vector<FieldDef>& fields, Fields& out) {
    int texts = 0, numbers = 0, integers = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        int field = int(i) + 1;
        switch (fields[i].type) {
        case FieldType::alpha:
            engine_get_alpha(record, field, fields[i].width + 1, out.texts[texts++]);
            break;
        case FieldType::number: engine_get_number(record, field, &out.numbers[numbers++]); break;
        case FieldType::short_int: {
            int16_t value;
            engine_get_short(record, field, &value);
            out.integers[integers++] = value;
            break;
        }
        case FieldType::long_int:
        case FieldType::date: engine_get_long(record, field, &out.integers[integers++]); break;
        }
    }
}

void read_sql_fields(sqlite3_stmt* statement, const std::vector<FieldDef>& fields, Fields& out) {
    int texts = 0, numbers = 0, integers = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        int column = int(i);
        switch (fields[i].type) {
        case FieldType::alpha: {
            const unsigned char* value = sqlite3_column_text(statement, column);
            std::snprintf(out.texts[texts++], size_t(fields[i].width + 1), "%s",
                          value ? reinterpret_cast<const char*>(value) : "");
            break;
        }
        case FieldType::number: out.numbers[numbers++] = sqlite3_column_double(statement, column); break;
        default: out.integers[integers++] = sqlite3_column_int(statement, column); break;
        }
    }
}

sqlite3_stmt* prepare(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        fail(sqlite3_errmsg(db), 0);
    return statement;
}

std::string columns_of(const std::vector<FieldDef>& fields) {
    std::string list;
    for (const FieldDef& field : fields) list += (list.empty() ? "" : ", ") + std::string(field.name);
    return list;
}

struct Result {
    const char* label;
    long calls;
    double engine_seconds;
    double plain_seconds;  // per the calls, scaled when only a sample was timed
    const char* plain_note;
};

double engine_scan(const Book& book, Fields& fields) {
    Timer timer;
    long seen = 0;
    for (int16_t s = engine_first_record(book.lines); s == ENGINE_OK; s = engine_next_record(book.lines)) {
        check(engine_get_record(book.lines, book.line_record), "get_record");
        read_engine_fields(book.line_record, line_fields, fields);
        ++seen;
    }
    if (seen != book.line_count) fail("scan count", int(seen));
    return timer.seconds();
}

double plain_scan(sqlite3* db, const Book& book, Fields& fields) {
    sqlite3_stmt* scan = prepare(db, "SELECT " + columns_of(line_fields) + " FROM TK_SCBLN ORDER BY line_key");
    Timer timer;
    long seen = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
        read_sql_fields(scan, line_fields, fields);
        ++seen;
    }
    double seconds = timer.seconds();
    sqlite3_finalize(scan);
    if (seen != book.line_count) fail("plain scan count", int(seen));
    return seconds;
}

double engine_lookups(const Book& book, const std::vector<long>& order, Fields& fields) {
    Timer timer;
    for (long bill : order) {
        engine_empty_record(book.header_record);
        engine_put_alpha(book.header_record, 1, text("%5ld", bill).c_str());
        check(engine_search_key(book.headers, book.header_record, 1, 0), "search_key");
        check(engine_get_record(book.headers, book.header_record), "get_record");
        read_engine_fields(book.header_record, header_fields, fields);
    }
    return timer.seconds();
}

double plain_lookups(sqlite3* db, const std::vector<long>& order, Fields& fields) {
    sqlite3_stmt* find = prepare(db, "SELECT " + columns_of(header_fields) +
                                         " FROM TK_SCBHD WHERE bill_number = ?1");
    Timer timer;
    for (long bill : order) {
        std::string key = text("%5ld", bill);
        sqlite3_bind_text(find, 1, key.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) fail("plain look-up", int(bill));
        read_sql_fields(find, header_fields, fields);
        sqlite3_reset(find);
    }
    double seconds = timer.seconds();
    sqlite3_finalize(find);
    return seconds;
}

double engine_gotos(const Book& book, const std::vector<long>& order, Fields& fields) {
    Timer timer;
    for (long number : order) {
        int32_t position = 0;
        check(engine_goto_record(book.headers, int32_t(number)), "goto_record");
        check(engine_get_record(book.headers, book.header_record), "get_record");
        read_engine_fields(book.header_record, header_fields, fields);
        check(engine_current_record_number(book.headers, &position), "current_record_number");
        if (position != number) fail("position", int(position));
    }
    return timer.seconds();
}

// The plain way to reach the n-th record in key order: OFFSET, and a count for the
// position. Both walk the table, so only a sample is timed and scaled to the calls.
double plain_gotos_by_offset(sqlite3* db, const std::vector<long>& order, size_t sample, Fields& fields) {
    sqlite3_stmt* nth = prepare(db, "SELECT " + columns_of(header_fields) +
                                        " FROM TK_SCBHD ORDER BY bill_number LIMIT 1 OFFSET ?1");
    sqlite3_stmt* rank = prepare(db, "SELECT count(*) FROM TK_SCBHD WHERE bill_number <= ?1");
    Timer timer;
    for (size_t i = 0; i < sample; ++i) {
        sqlite3_bind_int64(nth, 1, order[i] - 1);
        if (sqlite3_step(nth) != SQLITE_ROW) fail("plain offset", int(order[i]));
        read_sql_fields(nth, header_fields, fields);
        std::string key = reinterpret_cast<const char*>(sqlite3_column_text(nth, 0));
        sqlite3_bind_text(rank, 1, key.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(rank) != SQLITE_ROW || sqlite3_column_int64(rank, 0) != order[i])
            fail("plain position", int(order[i]));
        sqlite3_reset(rank);
        sqlite3_reset(nth);
    }
    double seconds = timer.seconds() * double(order.size()) / double(sample);
    sqlite3_finalize(nth);
    sqlite3_finalize(rank);
    return seconds;
}

// The fastest plain equivalent: the keys read once into an array in key order, then a
// look-up by key; the position is the array index. Reading the keys is timed too.
double plain_gotos_by_key_array(sqlite3* db, const std::vector<long>& order, Fields& fields) {
    sqlite3_stmt* keys = prepare(db, "SELECT bill_number FROM TK_SCBHD ORDER BY bill_number");
    sqlite3_stmt* find = prepare(db, "SELECT " + columns_of(header_fields) +
                                         " FROM TK_SCBHD WHERE bill_number = ?1");
    Timer timer;
    std::vector<std::string> key_array;
    while (sqlite3_step(keys) == SQLITE_ROW)
        key_array.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(keys, 0)));
    for (long number : order) {
        const std::string& key = key_array[size_t(number - 1)];
        sqlite3_bind_text(find, 1, key.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) fail("plain key array", int(number));
        read_sql_fields(find, header_fields, fields);
        sqlite3_reset(find);
    }
    double seconds = timer.seconds();
    sqlite3_finalize(keys);
    sqlite3_finalize(find);
    return seconds;
}

void print(const std::vector<Result>& results) {
    std::printf("%-38s %10s %9s %10s %9s %7s\n", "work", "engine s", "us/call", "plain s", "us/call",
                "ratio");
    for (const Result& r : results) {
        std::printf("%-38s %10.3f %9.2f", r.label, r.engine_seconds, 1e6 * r.engine_seconds / double(r.calls));
        if (r.plain_seconds > 0)
            std::printf(" %10.3f %9.2f %7.3g", r.plain_seconds, 1e6 * r.plain_seconds / double(r.calls),
                        r.engine_seconds / r.plain_seconds);
        std::printf("%s%s\n", r.plain_note[0] ? "  " : "", r.plain_note);
    }
}

}  // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallyon-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) fail("mkdtemp", 0);
    Book book;
    book.directory = pattern;
    check(engine_init(), "engine_init");

    std::vector<Result> results;
    double generation = generate(book);
    static char label[64];
    std::snprintf(label, sizeof label, "generate %ld bills, %ld lines", bills, book.line_count);
    results.push_back({label, bills + book.line_count, generation, 0, "(one batch)"});

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(engine_database_path(book.directory).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr))
        fail("sqlite3_open_v2", 0);
    Fields fields{};
    std::mt19937 random(7);
    std::vector<long> order(bills);
    for (long i = 0; i < bills; ++i) order[size_t(i)] = i + 1;

    results.push_back({"scan bill lines in key order", book.line_count, engine_scan(book, fields),
                       plain_scan(db, book, fields), ""});
    std::shuffle(order.begin(), order.end(), random);
    results.push_back({"look up bill headers by key", bills, engine_lookups(book, order, fields),
                       plain_lookups(db, order, fields), ""});

    Timer index_timer;
    int32_t count = 0;
    check(engine_record_count(book.headers, &count), "record_count");
    results.push_back({"first record count (reads the keys)", 1, index_timer.seconds(), 0, "(once per open)"});
    std::shuffle(order.begin(), order.end(), random);
    double gotos = engine_gotos(book, order, fields);
    const size_t sample = 200;
    results.push_back({"goto record number + current number", bills, gotos,
                       plain_gotos_by_offset(db, order, sample, fields),
                       "(plain: OFFSET + count, 200 timed)"});
    results.push_back({"goto record number, plain key array", bills, gotos,
                       plain_gotos_by_key_array(db, order, fields), "(plain: keys read into an array)"});
    print(results);

    sqlite3_close(db);
    engine_exit();
    std::error_code ignored;
    std::filesystem::remove_all(book.directory, ignored);
    return 0;
}
