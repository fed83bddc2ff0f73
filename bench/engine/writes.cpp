// Writes through the table layer, beside the same writes in prepared statements and in
// set-based SQL: header updates one commit each and in one transaction, the marking screen
// and the purge screen.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "families.h"
#include "platform/script_console.h"
#include "store/all_or_nothing.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/screen.h"
#include "utils/mark_and_clear.h"
#include "utils/purge.h"
#include "values/error_numbers.h"
#include "yardstick.h"

namespace engine_bench {

namespace {

// Sets printed on the headers of bills first .. last, each found by key; inside a
// transaction or one commit each.
Outcome update_headers_program(long first, long last, int16_t printed, bool one_transaction) {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    // The loop is a lambda so that the same code runs either directly or inside
    // write_all_or_nothing.
    auto updates = [&] {
        char key[6];
        for (long bill = first; bill <= last; ++bill) {
            make_bill_key(key, sizeof key, bill);
            if (find_key(SLOT_BILL_HEADER, key) != 0) continue;
            get_bill_header();
            bill_header_rec.printed = printed;
            put_bill_header();
            if (update_record(SLOT_BILL_HEADER) == 0) ++out.count;
        }
        // A bill not found or an update refused only lowers the count; it does not fail the
        // transaction. measure then sees the shortfall when the counts are compared.
        return 0;
    };
    if (!one_transaction)
        updates();
    else if (write_all_or_nothing(ERR_UPDATE_BILL_HEADER, updates) != 0)
        fail("the transaction");
    close_all_tables();
    return out;
}

// Reads each header whole and writes all its fields back with one changed, which is the work
// update_headers_program does through its record.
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
        // SELECT * numbers its columns from 0 and the parameters start at 1, so column 0, the key,
        // goes to ?1 and column 13 to ?14.
        for (int i = 0; i < 14; ++i)
            sqlite3_bind_value(update.statement, i + 1, sqlite3_column_value(find.statement, i));
        // Has to follow the loop, which has just bound the old value to the same ?11.
        update.integer(H_PRINTED + 1, printed);
        // The values bound above are copies; the row they came from ends with this reset, so it
        // cannot come earlier.
        find.reset();
        update.run();
        ++out.count;
    }
    if (one_transaction) execute("COMMIT");
    return out;
}

// sqlite3_changes counts the rows the WHERE clause matched, even where printed already had the
// value, so bills 45000 to 46999 give 2000 when all exist.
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
    // Opened at the first call and kept for the later ones, since each screen run is given the
    // same sink.
    static std::FILE* nowhere = std::fopen("/dev/null", "w");
    script_console_start(script, nowhere);
    init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    double start = wall_now();
    action();
    double seconds = wall_now() - start;
    // Keys left over mean that the action ended before the script did, so the time would belong to
    // other work than planned.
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

// Only the screen's own time is returned in seconds; resetting the bills and counting them
// afterwards stay outside it.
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
        // The block finalizes both statements before COMMIT. UPDATE_HEADER leaves the key alone,
        // so no row moves within the order this scan follows.
        Query scan("SELECT * FROM TK_SCBHD ORDER BY bill_number");
        Query update(UPDATE_HEADER);
        while (scan.row()) {
            for (int i = 0; i < 14; ++i)
                sqlite3_bind_value(update.statement, i + 1, sqlite3_column_value(scan.statement, i));
            update.integer(H_PRINTED + 1, 1);
            update.run();
        }
    }
    execute("COMMIT");
    double seconds = wall_now() - start;
    return Outcome{printed_bills(), 0, 0, seconds};
}

// The time takes in the commit, since a single statement outside BEGIN commits itself.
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
    // The bills are counted before and after, because the screen action returns nothing; neither
    // count is in the seconds.
    long before = bills_left();
    double seconds = run_screen(purge_old_bills,
                                std::to_string(first) + "{Enter}" + std::to_string(last) + "{Enter}ny{Enter}");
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
            // The scan is in key order, so the first bill above the range ends it.
            if (bill > last) break;
            if (columns.numbers[H_BALANCE] != 0) ++with_balance;
        }
    }
    execute("BEGIN IMMEDIATE");
    {
        // Keys are gathered first and the scan is finalized at the end of the block, so no row is
        // deleted under an open scan.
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
        for (auto [find, erase, most] :
             {std::tuple{&line, &delete_line, 99}, std::tuple{&receipt, &delete_receipt, 97}}) {
            for (int seq = 0; seq <= most; ++seq) {
                make_sequence_key(sequence_key, sizeof sequence_key, bill, seq);
                bool there = find->text(1, sequence_key).row();
                find->reset();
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
    // Ends the read before the transaction opens; only the cost of counting matters here, not the
    // figures.
    count.reset();
    execute("BEGIN IMMEDIATE");
    make_sequence_key(low_sequence, sizeof low_sequence, first, 0);
    // Sequence 0 of the first bill to 99 of the last spans every line and receipt between them:
    // bills 1 to 2000 give 0000100 to 0200099.
    make_sequence_key(high_sequence, sizeof high_sequence, last, 99);
    Query headers("DELETE FROM TK_SCBHD WHERE bill_number BETWEEN ?1 AND ?2");
    headers.text(1, low).text(2, high).run();
    // Read at once, since the next DELETE replaces the figure.
    long deleted = long(sqlite3_changes(sql));
    Query lines("DELETE FROM TK_SCBLN WHERE line_key BETWEEN ?1 AND ?2");
    lines.text(1, low_sequence).text(2, high_sequence).run();
    Query receipts("DELETE FROM TK_SCREC WHERE receipt_key BETWEEN ?1 AND ?2");
    receipts.text(1, low_sequence).text(2, high_sequence).run();
    execute("COMMIT");
    return Outcome{deleted, 0, 0};
}

}  // namespace

void write_rows(int runs, long bills) {
    const long first = bills / 2, some = 2000;
    int16_t printed = 0;
    // Each call turns the value over, starting with 1. A round makes three calls, so every update
    // finds the opposite value stored and each way alternates from round to round.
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
    // Every way purges a fresh range of the same size, since a range is gone after one purge.
    auto next_range = [&](long count) {
        long from = lowest;
        lowest += count;
        return std::pair{from, from + count - 1};
    };
    // The purges take at most half the book, which a small book makes smaller ones.
    const long purged = std::min(some, bills / 12);
    Ways purge{[&] {
                   auto [a, b] = next_range(purged);
                   return purge_program(a, b);
               },
               [&] {
                   auto [a, b] = next_range(purged);
                   return purge_prepared(a, b);
               },
               [&] {
                   auto [a, b] = next_range(purged);
                   return purge_set_based(a, b);
               }};
    // One warm-up round and most_runs timed ones, three purges each, must fit in half the book.
    // With 90000 bills purged is 2000 and 45000 / 6000 - 1 gives 6; with 10000 it is 833 and 5000
    // / 2499 - 1 gives 1.
    purge.most_runs = int(bills / 2 / (3 * purged)) - 1;
    measure("purge screen: " + std::to_string(purged) + " bills", purge, runs, "(one transaction)");
}

}  // namespace engine_bench
