// Report patterns through the table layer, beside the same reads in prepared statements
// and in one SQL statement: the aging report's, bills in date order with their lines and
// receipts, a scan of the three bill tables, and the sort facility on its own.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "billing/rules/lookups.h"
#include "families.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "yardstick.h"

namespace engine_bench {

namespace {

constexpr int DATE_KEY = 14;  // "%8ld%-5s" and its terminator
// More than DATE_KEY, since %8ld sets a least width and does not cut a longer number.
constexpr int KEY_ROOM = 32;

// Padding the date on the left makes text order the same as date order for dates of up to eight
// digits, and bills of one date follow by number. Date 700123 and bill 42 give two spaces, 700123,
// 42 and three spaces.
void date_key(char* key, int32_t date, const char* bill_number) {
    std::snprintf(key, KEY_ROOM, "%8ld%-5.5s", long(date), bill_number);
}

// A bill's place in the aging, as the aging report files it.
void age_bill(Outcome& out, long bill, int32_t bill_date, double outstanding, int32_t aging_date) {
    // Less than a cent counts as paid, which also absorbs what is left over from adding doubles.
    if (outstanding < 0.01) return;
    int16_t age = int16_t(aging_date - bill_date);
    if (age < 0) return;
    // Ages 0 to 29 go to column 0, 30 to 59 to column 1, 60 to 89 to column 2 and the rest to
    // column 3.
    int column = age < 30 ? 0 : age < 60 ? 1 : age < 90 ? 2 : 3;
    ++out.count;
    out.cents += to_cents(outstanding);
    // Packs the column into the number noted, so a bill filed in the wrong column changes the
    // hash: bill 25 at 65 days is noted as 102.
    note_bill(out, bill * 4 + column);
}

}  // namespace

// Works in two passes: the first sorts the record numbers of the headers by date, the second goes
// to each header in that order and reads its receipts. The headers must stay open and unchanged in
// between, as the sort keeps only their record numbers.
Outcome aging_program(int32_t aging_date) {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    if (sort_begin(DATE_KEY) != 0) fail("sort_begin");
    char key[KEY_ROOM];
    for_each_record(SLOT_BILL_HEADER, [&] {
        // Returning true goes on to the next record, so a bill dated after the aging date is
        // passed over without ending the scan.
        if (bill_header_rec.bill_date > aging_date) return true;
        date_key(key, bill_header_rec.bill_date, bill_header_rec.bill_number);
        sort_add(key, current_record_number(SLOT_BILL_HEADER));
        return true;
    });
    if (sort_finish() != 0) fail("sort_finish");
    // The sort hands back the numbers given to sort_add in key order, and a negative one at the
    // end.
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_BILL_HEADER, number);
        get_bill_header();
        long bill = std::atol(bill_header_rec.bill_number);
        double outstanding = bill_header_rec.balance_due;
        // The balance already has every receipt taken off, so those after the aging date are added
        // back: 40 due now and 60 received later make 100 outstanding on that date. Sequences
        // start at 0 and the first one missing ends the loop, so a gap would hide the receipts
        // behind it.
        for (int16_t seq = 0; find_receipt(int32_t(bill), seq) == 0; ++seq)
            if (receipt_rec.receipt_date > aging_date) outstanding += receipt_rec.amount;
        age_bill(out, bill, bill_header_rec.bill_date, outstanding, aging_date);
    }
    sort_end();
    close_all_tables();
    return out;
}

// Follows the program's steps with the same sort facility, so that the difference lies in the
// reads. An array of bill numbers stands in for record numbers.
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
        // The size after the append is the number sorted, so the first key is number 1 and is
        // found again at index number - 1.
        sort_add(key, int32_t(keys.size()));
    }
    sort_finish();
    for (int32_t number; (number = sort_next()) >= 0;) {
        if (!header.text(1, keys[size_t(number - 1)].c_str()).row()) fail("aging: a header went");
        read_columns(header);
        header.reset();
        // The header's values are taken out before the receipts are read, because read_columns
        // fills the same shared columns for both tables.
        long bill = std::atol(columns.texts[H_NUMBER]);
        int32_t bill_date = int32_t(columns.integers[H_DATE]);
        double outstanding = columns.numbers[H_BALANCE];
        char receipt_key[9];
        for (int seq = 0;; ++seq) {
            make_sequence_key(receipt_key, sizeof receipt_key, bill, seq);
            // The answer is kept so that the statement can be reset on both paths, before the loop
            // ends or binds the next key.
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

// The subquery adds back the later receipts; coalesce is needed because a sum over no rows is NULL
// and would turn the whole balance into NULL. Sorting by date and then number matches the order of
// date_key, without which the hashes would differ.
Outcome aging_set_based(int32_t aging_date) {
    Outcome out;
    Query aging("SELECT h.bill_number, h.bill_date, h.balance_due + coalesce((SELECT sum(r.amount)"
                " FROM TK_SCREC r WHERE " +
                sequence_range("r.receipt_key", "h.bill_number") +
                " AND r.receipt_date > ?1), 0) FROM TK_SCBHD h WHERE h.bill_date <= ?1"
                " ORDER BY h.bill_date, h.bill_number");
    // The date stands in two places of the statement under one parameter number, so one binding
    // serves both.
    aging.integer(1, aging_date);
    while (aging.row())
        age_bill(out, std::atol(aging.column_text(0)), int32_t(aging.column_integer(1)), aging.column_number(2),
                 aging_date);
    return out;
}

namespace {

// Takes every bill, without a cut-off date, and counts lines and receipts together: a bill with 3
// lines and 1 receipt adds 4 to the count.
Outcome bills_by_date_program() {
    Outcome out;
    open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
    open_table(BILL_LINE_TABLE, SLOT_BILL_LINE, 0);
    open_table(RECEIPT_TABLE, SLOT_RECEIPT, 0);
    sort_begin(DATE_KEY);
    char key[KEY_ROOM];
    for_each_record(SLOT_BILL_HEADER, [&] {
        date_key(key, bill_header_rec.bill_date, bill_header_rec.bill_number);
        sort_add(key, current_record_number(SLOT_BILL_HEADER));
        return true;
    });
    sort_finish();
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_BILL_HEADER, number);
        get_bill_header();
        long bill = std::atol(bill_header_rec.bill_number);
        // Noted once for each bill before its lines are looked up, so a bill enters the hash even
        // when nothing hangs on it.
        note_bill(out, bill);
        // The limit is tested before the look-up, so sequence 98 is the last one tried for a line
        // and 97 for a receipt. The prepared way passes the same limits to by_sequence, and the
        // two must change together.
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
        // The callback runs while the shared columns hold this record, and the reset comes before
        // the exit, so the query is ready for the next bill even after a miss.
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
    // Filled in key order by the scan; the numbers sorted are places in this array counted from 1.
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

// The joins give no row for a bill with neither a line nor a receipt, while the two other ways
// still note it. The row therefore agrees only on a book where every bill has at least one of
// them.
Outcome bills_by_date_set_based() {
    Outcome out;
    Query bills("SELECT h.bill_date, h.bill_number, 0, l.line_key, l.extension FROM TK_SCBHD h"
                " JOIN TK_SCBLN l ON " +
                sequence_range("l.line_key", "h.bill_number") +
                " UNION ALL SELECT h.bill_date, h.bill_number, 1, r.receipt_key, r.amount FROM TK_SCBHD h"
                " JOIN TK_SCREC r ON " +
                sequence_range("r.receipt_key", "h.bill_number") + " ORDER BY 1, 2, 3, 4");
    std::string last;
    while (bills.row()) {
        // The rows of one bill stand together, sorted by date and number, so a change of number
        // marks the next bill and each is noted once.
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
    // Each pointer leads into the record that the scan of its slot refills, so reading through it
    // gives the amount of the current record.
    const std::pair<int, const double*> amounts[] = {{SLOT_BILL_HEADER, &bill_header_rec.bill_amount},
                                                     {SLOT_BILL_LINE, &bill_line_rec.extension},
                                                     {SLOT_RECEIPT, &receipt_rec.amount}};
    // A plain pair rather than a structured binding, which clang 14 cannot capture in a lambda.
    for (const auto& slot_amount : amounts)
        for_each_record(slot_amount.first, [&] {
            ++out.count;
            out.cents += to_cents(*slot_amount.second);
            return true;
        });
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
        // The count goes up once for each row read, across all three tables.
        for (; scan.row(); ++out.count) {
            read_columns(scan);
            out.cents += to_cents(columns.numbers[amount]);
        }
    }
    execute("COMMIT");
    return out;
}

Outcome scan_all_set_based() {
    // Every amount is rounded to cents before it is added, as to_cents does in the other ways.
    // Rounding the sum instead could differ: three amounts of 0.004 make 0 cents one by one, but 1
    // cent as 0.012.
    Query totals("SELECT (SELECT count(*) FROM TK_SCBHD) + (SELECT count(*) FROM TK_SCBLN) +"
                 " (SELECT count(*) FROM TK_SCREC),"
                 " (SELECT sum(CAST(round(bill_amount * 100) AS INTEGER)) FROM TK_SCBHD) +"
                 " (SELECT sum(CAST(round(extension * 100) AS INTEGER)) FROM TK_SCBLN) +"
                 " (SELECT sum(CAST(round(amount * 100) AS INTEGER)) FROM TK_SCREC)");
    totals.row();
    return Outcome{long(totals.column_integer(0)), totals.column_integer(1), 0};
}

}  // namespace

void report_rows(int runs, int32_t aging_date) {
    measure("aging reads: scan, sort, goto, receipts",
            {[=] { return aging_program(aging_date); }, [=] { return aging_prepared(aging_date); },
             [=] { return aging_set_based(aging_date); }},
            runs, "(both yardsticks sort too)");
    measure("bills in date order, lines and receipts",
            {bills_by_date_program, bills_by_date_prepared, bills_by_date_set_based}, runs);
    Ways scan{scan_all_program, scan_all_prepared, scan_all_set_based};
    // None of the three scans notes a bill, so the count and the cents are what is compared.
    scan.compare_order = false;
    measure("scan of headers, lines and receipts", scan, runs);

    // This row is timed here and not by measure, having no yardstick to agree with.
    if (!wanted("sort facility")) return;
    std::vector<std::string> keys;
    char key[KEY_ROOM];
    for (long i = 0; i < 90000; ++i) {
        // 7919 shares no factor with 100000, so the 90000 dates are all different and arrive well
        // out of order: i = 1 gives 707919 and i = 13 gives 702947. Each key has 13 characters and
        // its terminator, as date_key makes them.
        std::snprintf(key, sizeof key, "%8ld%5ld", 700000 + (i * 7919) % 100000, i);
        keys.emplace_back(key);
    }
    std::vector<double> times;
    for (int run = 0; run <= runs; ++run) {
        // The keys are made beforehand, so the time covers filling the sort, finishing it and
        // taking everything out again.
        double start = wall_now();
        sort_begin(DATE_KEY);
        for (size_t i = 0; i < keys.size(); ++i) sort_add(keys[i].c_str(), int32_t(i + 1));
        sort_finish();
        // Empties the sort without using the numbers, since handing them out is part of the work
        // timed.
        while (sort_next() >= 0) {
        }
        sort_end();
        // Run 0 is the warm-up and is not kept.
        if (run) times.push_back(wall_now() - start);
    }
    rows.push_back({"sort facility: 90,000 keys of 14", median(times), 0, 0, "(part of the first two rows)"});
}

}  // namespace engine_bench
