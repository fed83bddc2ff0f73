// Times tallyon-setup making a large book against a plain C writer of the same file: the
// same tables made from the book's own schema and the same rows inserted with prepared
// statements in one transaction, with the engine's durability (a write-ahead log and full
// syncs). The rows are read from the book the setup tool made before the writer's clock
// starts, and the two files must then hold the same tables row for row.
//
// Usage: setup_bench [bills [runs]]; tallyon-setup is taken from beside this program.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/engine.h"

namespace {

namespace fs = std::filesystem;

struct Table {
    std::string name, create;
    int columns = 0;
    std::vector<std::vector<std::string>> rows;  // each value's text; NULL as a lone "\x01"
    std::vector<std::vector<int>> types;
};

// Every table of the book with its rows in the order the table keeps them.
std::vector<Table> tables_of(const fs::path& dir, int* version) {
    Database books(dir);
    std::vector<Table> tables;
    sqlite3_stmt* schema = books.prepare("SELECT name, sql FROM sqlite_schema WHERE type = 'table' ORDER BY name");
    while (sqlite3_step(schema) == SQLITE_ROW)
        tables.push_back(Table{reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(schema, 1)),
                               0,
                               {},
                               {}});
    sqlite3_finalize(schema);
    for (Table& table : tables) {
        sqlite3_stmt* rows = books.prepare("SELECT * FROM \"" + table.name + "\"");
        table.columns = sqlite3_column_count(rows);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            std::vector<std::string> values;
            std::vector<int> types;
            for (int c = 0; c < table.columns; ++c) {
                types.push_back(sqlite3_column_type(rows, c));
                const unsigned char* text = sqlite3_column_text(rows, c);
                values.emplace_back(text ? reinterpret_cast<const char*>(text) : "\x01");
            }
            table.rows.push_back(std::move(values));
            table.types.push_back(std::move(types));
        }
        sqlite3_finalize(rows);
    }
    *version = int(books.number("PRAGMA user_version"));
    return tables;
}

// The plain writer: the tables made and every row inserted in one transaction; seconds.
double write_plainly(const fs::path& dir, const std::vector<Table>& tables, int version) {
    fs::create_directories(dir);
    Timer timer;
    sqlite3* db = nullptr;
    if (sqlite3_open(engine_database_path(dir.string()).c_str(), &db) != SQLITE_OK) fail("cannot make the plain book");
    auto exec = [&](const std::string& sql) {
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql + ": " + sqlite3_errmsg(db));
    };
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec("BEGIN");
    for (const Table& table : tables) exec(table.create);
    exec("PRAGMA user_version=" + std::to_string(version));
    for (const Table& table : tables) {
        std::string sql = "INSERT INTO \"" + table.name + "\" VALUES (";
        for (int c = 0; c < table.columns; ++c) sql += c ? ", ?" : "?";
        sql += ")";
        sqlite3_stmt* insert = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) fail(sqlite3_errmsg(db));
        for (size_t r = 0; r < table.rows.size(); ++r) {
            for (int c = 0; c < table.columns; ++c) {
                const std::string& value = table.rows[r][size_t(c)];
                switch (table.types[r][size_t(c)]) {
                case SQLITE_NULL: sqlite3_bind_null(insert, c + 1); break;
                case SQLITE_INTEGER: sqlite3_bind_int64(insert, c + 1, std::stoll(value)); break;
                case SQLITE_FLOAT: sqlite3_bind_double(insert, c + 1, std::stod(value)); break;
                default: sqlite3_bind_text(insert, c + 1, value.c_str(), int(value.size()), SQLITE_STATIC); break;
                }
            }
            if (sqlite3_step(insert) != SQLITE_DONE) fail(sqlite3_errmsg(db));
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    exec("COMMIT");
    sqlite3_close(db);
    return timer.seconds();
}

}  // namespace

int main(int argc, char** argv) {
    long bills = argc > 1 ? std::atol(argv[1]) : 90000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    const fs::path work = make_work_directory("tallyon-setup-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    std::vector<double> setup_times, plain_times, ratios;
    for (int run = 0; run < runs; ++run) {
        const fs::path book = work / ("book-" + std::to_string(run));
        Timer timer;
        if (!generate_book(argv[0], book, bills)) fail("could not generate the book with tallyon-setup");
        setup_times.push_back(timer.seconds());
        int version = 0;
        const std::vector<Table> tables = tables_of(book, &version);
        const fs::path plain = work / ("plain-" + std::to_string(run));
        plain_times.push_back(write_plainly(plain, tables, version));
        int plain_version = 0;
        const std::vector<Table> written = tables_of(plain, &plain_version);
        for (size_t t = 0; t < tables.size(); ++t)
            if (t >= written.size() || written[t].rows != tables[t].rows || written[t].types != tables[t].types)
                fail("the plain writer's table " + tables[t].name + " differs from the setup tool's");
        if (written.size() != tables.size() || plain_version != version) fail("the plain writer's book differs");
        ratios.push_back(setup_times.back() / plain_times.back());
    }
    std::printf("tallyon-setup --bills %ld, the whole process, against a plain C writer of the same tables\n", bills);
    std::printf("medians of %d paired runs: setup %.3f s, plain writer %.3f s, ratio %.2f\n", runs, median(setup_times),
                median(plain_times), median(ratios));
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
