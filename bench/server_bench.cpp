// The books on a PostgreSQL server beside the same books in SQLite: the aging report, the
// statements of all customers and marking all bills printed, run through their menu actions
// on a generated book of 90,000 bills made by tallyon-setup on each, and the same figures or
// the same change as one set-based SQL statement on the server; and the CPU time of a
// keystroke on the server's book, the program's and its server backend's together (the
// server on this machine: the backend's time read from /proc). Prints the medians and the
// ratios, server to SQLite and server to its SQL.
//
// Usage: server_bench CONNECTION [bills [runs]]; CONNECTION is a libpq connection string of
// a server on which the benchmark may make and drop a database (tools/test-postgres starts
// a private one); tallyon-setup is taken from beside this program.
#include <libpq-fe.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench_database.h"
#include "bench_support.h"
#include "platform/console.h"
#include "platform/engine.h"
#include "platform/key_codes.h"
#include "report_runs.h"
#include "reports/aging.h"
#include "reports/statements.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "values/dates.h"

namespace {

namespace fs = std::filesystem;

// The application name of the engine's connection, by which its backend is found.
const char* const PROGRAM_CONNECTION = "tallyon-server-bench";
constexpr int PAGE_DOWNS = 200;

double cpu_now() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A connection of the benchmark's own to a database of the server.
class Server {
public:
    explicit Server(const std::string& connection) : db_(PQconnectdb(connection.c_str())) {
        if (PQstatus(db_) != CONNECTION_OK) fail("cannot reach the server: " + std::string(PQerrorMessage(db_)));
        PQsetNoticeProcessor(
            db_, [](void*, const char*) {}, nullptr);
    }
    ~Server() { PQfinish(db_); }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // The rows of a statement with text parameters, each a line of its columns; numbers of
    // the columns after the first to cents.
    std::vector<std::string> rows(const std::string& sql, const std::vector<std::string>& parameters = {}) const {
        std::vector<const char*> values;
        for (const std::string& parameter : parameters) values.push_back(parameter.c_str());
        PGresult* result = PQexecParams(db_, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr,
                                        0);
        ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string problem = PQerrorMessage(db_);
            PQclear(result);
            fail(sql + ": " + problem);
        }
        std::vector<std::string> lines;
        for (int row = 0; row < PQntuples(result); ++row) {
            std::string line = PQgetvalue(result, row, 0);
            for (int column = 1; column < PQnfields(result); ++column) {
                char amount[32];
                std::snprintf(amount, sizeof amount, " %.2f", std::strtod(PQgetvalue(result, row, column), nullptr));
                line += amount;
            }
            lines.push_back(line);
        }
        PQclear(result);
        return lines;
    }
    void exec(const std::string& sql) const { rows(sql); }

private:
    PGconn* db_;
};

std::string quoted_value(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// The benchmark's database on the server, made for the run and dropped at its end.
struct BenchDatabase {
    BenchDatabase(const std::string& server, const std::string& name) : server(server), name(name) {
        Server(server).exec("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
        Server(server).exec("CREATE DATABASE " + name +
                            " ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
        connection = server + " dbname=" + quoted_value(name);
    }
    ~BenchDatabase() {
        PGconn* db = PQconnectdb(server.c_str());
        PQclear(PQexec(db, ("DROP DATABASE IF EXISTS " + name + " WITH (FORCE)").c_str()));
        PQfinish(db);
    }
    std::string server, name, connection;
};

bool generate_server_book(const char* program, const fs::path& book, long bills, const std::string& connection) {
    fs::path setup = fs::absolute(fs::path(program)).parent_path() / "tallyon-setup";
    std::string command = "'" + setup.string() + "' '" + book.string() + "' --company 'Bench Services' --bills " +
                          std::to_string(bills) + " --books \"$TALLYON_BENCH_BOOKS\" >/dev/null";
    setenv("TALLYON_BENCH_BOOKS", connection.c_str(), 1);
    bool made = std::system(command.c_str()) == 0;
    unsetenv("TALLYON_BENCH_BOOKS");
    return made;
}

// The receipts of the bill h, by their keys "%05ld%02d".
#define RECEIPTS_OF_BILL                                                                      \
    "r.receipt_key BETWEEN pg_catalog.lpad(pg_catalog.btrim(h.bill_number), 5, '0') || '00' " \
    "AND pg_catalog.lpad(pg_catalog.btrim(h.bill_number), 5, '0') || '99'"

// Per customer with anything owed on the aging date: the four columns and their sum, as the
// customer lines of the aging report by customer show them.
const char* const AGING_QUERY =
    "WITH owed AS (SELECT h.customer_number AS customer, $1::bigint - h.bill_date AS age, h.balance_due + "
    "(SELECT coalesce(sum(r.amount), 0) FROM \"TK_SCREC\" r WHERE " RECEIPTS_OF_BILL " AND r.receipt_date > "
    "$1::bigint) AS amount FROM \"TK_SCBHD\" h WHERE h.bill_date <= $1::bigint) "
    "SELECT customer, coalesce(sum(amount) FILTER (WHERE age < 30), 0), "
    "coalesce(sum(amount) FILTER (WHERE age >= 30 AND age < 60), 0), "
    "coalesce(sum(amount) FILTER (WHERE age >= 60 AND age < 90), 0), "
    "coalesce(sum(amount) FILTER (WHERE age >= 90), 0), sum(amount) "
    "FROM owed WHERE amount >= 0.01 GROUP BY customer ORDER BY customer";

// Per customer with bills in the period: bill amounts, receipts and balances, as the totals
// line of each statement shows them.
const char* const STATEMENT_QUERY = "SELECT h.customer_number, sum(h.bill_amount), "
                                    "sum((SELECT coalesce(sum(r.amount), 0) FROM \"TK_SCREC\" r WHERE " RECEIPTS_OF_BILL
                                    ")), sum(h.balance_due) "
                                    "FROM \"TK_SCBHD\" h WHERE h.bill_date BETWEEN $1::bigint AND $2::bigint "
                                    "AND pg_catalog.btrim(h.customer_number)::int BETWEEN 1 AND 9999 "
                                    "GROUP BY h.customer_number ORDER BY h.customer_number";

double time_query(const Server& server, const char* sql, const std::vector<std::string>& parameters,
                  std::vector<std::string>* rows) {
    Timer timer;
    *rows = server.rows(sql, parameters);
    return timer.seconds();
}

// Keys for the invoice pick list, timing the program's CPU from the return of one key to
// the next wait for one.
struct TimedKeys : ConsoleBackend {
    std::vector<int> keys;
    size_t next = 0;
    double returned = 0;
    std::vector<double> work;

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override {
        work.push_back(cpu_now() - returned);
        int key = next < keys.size() ? keys[next++] : KEY_NONE;
        returned = cpu_now();
        return key;
    }
    bool key_waiting() override { return false; }
    void discard_typeahead() override {}
    void bell() override {}
    void finish() override {}
    void clear_output() override {}
};

// The CPU seconds a process has used, from /proc (in clock ticks).
double process_cpu(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t end_of_name = text.rfind(')');
    if (end_of_name == std::string::npos) fail("cannot read /proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(text.substr(end_of_name + 2));
    std::string field;
    double ticks = 0;
    // After the name: state, then fields 4 to 13; utime and stime are fields 14 and 15.
    for (int number = 3; number <= 15 && fields >> field; ++number)
        if (number >= 14) ticks += std::strtod(field.c_str(), nullptr);
    return ticks / double(sysconf(_SC_CLK_TCK));
}

struct KeystrokeCpu {
    double program = 0, server = 0;  // seconds a key, on average
    double slowest = 0;              // the program's slowest key
};

// PgDn through the invoice pick list; on a server, the backend of the engine's connection
// is found by its application name and its CPU time read before and after.
KeystrokeCpu page_downs(const fs::path& dir, const std::string& server_connection) {
    fs::path old = fs::current_path();
    fs::current_path(dir);
    scheme = DEFAULT_COLOURS;
    auto backend = std::make_unique<TimedKeys>();
    TimedKeys* keys = backend.get();
    for (int i = 0; i < PAGE_DOWNS; ++i) keys->keys.push_back(KEY_EXTENDED + SCAN_PGDN);
    keys->keys.push_back(KEY_ESCAPE_CODE);
    console_use(std::move(backend));
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    if (!db_start()) fail("the engine did not start");
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    long backend_pid = 0;
    if (!server_connection.empty()) {
        std::vector<std::string> pids =
            Server(server_connection)
                .rows("SELECT pid FROM pg_catalog.pg_stat_activity WHERE datname = pg_catalog.current_database() "
                      "AND application_name = $1",
                      {PROGRAM_CONNECTION});
        if (pids.size() != 1) fail("cannot tell the engine's backend on the server");
        backend_pid = std::atol(pids[0].c_str());
    }
    const double server_before = backend_pid ? process_cpu(backend_pid) : 0;
    keys->returned = cpu_now();
    invoice_list();
    const double server_after = backend_pid ? process_cpu(backend_pid) : 0;
    close_all_tables();
    db_stop();
    KeystrokeCpu cpu;
    std::vector<double> downs(keys->work.begin() + 1, keys->work.end());
    for (double seconds : downs) {
        cpu.program += seconds / double(downs.size());
        if (seconds > cpu.slowest) cpu.slowest = seconds;
    }
    cpu.server = (server_after - server_before) / double(PAGE_DOWNS);
    console_use(nullptr);
    fs::current_path(old);
    return cpu;
}

void print_row(const std::string& work, double server, double sqlite, double sql) {
    std::printf("%-40s %9.3f %9.3f %9.3f %8.2f %8.2f\n", work.c_str(), server, sqlite, sql, server / sqlite,
                server / sql);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: server_bench CONNECTION [bills [runs]]");
    const std::string server = argv[1];
    long bills = argc > 2 ? std::atol(argv[2]) : 90000;
    int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    if (bills < 1 || runs < 1) fail("give at least 1 bill and 1 run");
    // The developer's own books never stand in for the benchmark's.
    unsetenv("TALLYON_BOOKS");
    engine_set_application_name(PROGRAM_CONNECTION);
    const fs::path work = make_work_directory("tallyon-server-bench");
    if (work.empty()) fail("cannot make a working directory");
    remove_on_failure(work);
    const fs::path in_sqlite = work / "sqlite", on_server = work / "server";
    const fs::path printed = work / "printed.txt";
    setenv("TALLYON_PRINTER", printed.c_str(), 1);
    BenchDatabase database(server, "tallyon_server_bench_" + std::to_string(getpid()));
    const Server books(database.connection);

    Timer generation;
    if (!generate_book(argv[0], in_sqlite, bills)) fail("could not generate the book in SQLite with tallyon-setup");
    std::printf("generated %ld bills in SQLite in %.1f s\n", bills, generation.seconds());
    generation = Timer();
    if (!generate_server_book(argv[0], on_server, bills, database.connection))
        fail("could not generate the book on the server with tallyon-setup");
    std::printf("generated %ld bills on the server in %.1f s\n", bills, generation.seconds());

    take_todays_date();
    const int32_t today = today_date;
    const int32_t aging_date = today - 365;
    int32_t first_day = 0;
    engine_encode_date(1, 1, 1900, &first_day);
    const std::string aging_keys = "p" + date_text(aging_date) + "{Enter}2";
    const std::string statement_keys = "p{Enter}{Enter}" + date_text(first_day) + "{Enter}" + date_text(today) +
                                       "{Enter}";

    std::vector<double> aging[3], statement[3], marking[3];  // server, SQLite, SQL on the server
    std::vector<std::string> rows;
    // The printer port appends to its file: each report finds it gone.
    auto report = [&](const fs::path& dir, void (*action)(), const std::string& keys) {
        fs::remove(printed);
        return run_action(dir, action, keys, true);
    };
    for (int run = 0; run < runs; ++run) {
        aging[1].push_back(report(in_sqlite, aging_report, aging_keys));
        const std::vector<std::string> from_sqlite = aging_figures(printed);
        aging[0].push_back(report(on_server, aging_report, aging_keys));
        same_figures("aging by customer, server and SQLite", aging_figures(printed), from_sqlite);
        aging[2].push_back(time_query(books, AGING_QUERY, {std::to_string(aging_date)}, &rows));
        same_figures("aging by customer, report and SQL", from_sqlite, rows);

        statement[1].push_back(report(in_sqlite, statements, statement_keys));
        const std::vector<std::string> statements_sqlite = statement_figures(printed);
        statement[0].push_back(report(on_server, statements, statement_keys));
        same_figures("statements, server and SQLite", statement_figures(printed), statements_sqlite);
        statement[2].push_back(
            time_query(books, STATEMENT_QUERY, {std::to_string(first_day), std::to_string(today)}, &rows));
        same_figures("statements, report and SQL", statements_sqlite, rows);

        // Unprinted again before each marking, which then changes every bill.
        Database(in_sqlite, Database::writing).exec("UPDATE TK_SCBHD SET printed = 0");
        books.exec("UPDATE \"TK_SCBHD\" SET printed = 0");
        books.exec("VACUUM \"TK_SCBHD\"");
        marking[1].push_back(run_action(in_sqlite, mark_bills_printed, "y{Enter}", false));
        marking[0].push_back(run_action(on_server, mark_bills_printed, "y{Enter}", false));
        if (books.rows("SELECT count(*) FROM \"TK_SCBHD\" WHERE printed <> 1")[0] != "0")
            fail("marking left bills unprinted on the server");
        books.exec("UPDATE \"TK_SCBHD\" SET printed = 0");
        books.exec("VACUUM \"TK_SCBHD\"");
        Timer timer;
        books.exec("UPDATE \"TK_SCBHD\" SET printed = 1");
        marking[2].push_back(timer.seconds());
    }
    const KeystrokeCpu sqlite_keys = page_downs(in_sqlite, "");
    const KeystrokeCpu server_keys = page_downs(on_server, database.connection);

    std::printf("medians of %d runs, seconds; the reports printed to a file\n", runs);
    std::printf("%-40s %9s %9s %9s %8s %8s\n", "work", "server", "SQLite", "SQL", "/SQLite", "/SQL");
    print_row("aging by customer, aged " + date_text(aging_date), median(aging[0]), median(aging[1]), median(aging[2]));
    print_row("statements of all customers", median(statement[0]), median(statement[1]), median(statement[2]));
    print_row("mark all " + std::to_string(bills) + " bills printed", median(marking[0]), median(marking[1]),
              median(marking[2]));
    std::printf("keystroke CPU, invoice pick list PgDn (%d keys), milliseconds a key:\n", PAGE_DOWNS);
    std::printf("  server book: program %.3f + server backend %.3f = %.3f (program's slowest key %.3f); limit 2\n",
                server_keys.program * 1e3, server_keys.server * 1e3, (server_keys.program + server_keys.server) * 1e3,
                server_keys.slowest * 1e3);
    std::printf("  SQLite book: program %.3f (slowest %.3f)\n", sqlite_keys.program * 1e3, sqlite_keys.slowest * 1e3);

    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
