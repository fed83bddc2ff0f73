// The invoice pick list: the CPU time of its first page and of each PgDn; the purge's count
// of the bills of a range, the work of its keystroke.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "families.h"
#include "platform/console.h"
#include "platform/key_codes.h"
#include "store/pick_list.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace engine_bench {

namespace {

// Keys for a pick list, timing the work done for each: from the return of one key to
// the next wait for one, in CPU time.
struct TimedKeys : ConsoleBackend {
    // The script to be typed; once next has passed its end, wait_key answers KEY_NONE.
    std::vector<int> keys;
    size_t next = 0;
    double returned = 0;
    std::vector<double> work;

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    // Files the CPU time since the last key was handed out, then restarts the clock as its last
    // act, so its own bookkeeping stays out of the figures. With 100 PgDn and an Escape there are
    // 101 waits: work[0] is the first page, work[1] to work[100] the PgDn keys. What follows the
    // Escape is not timed.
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

}  // namespace

void keystroke_rows(int runs) {
    if (!wanted("invoice pick list")) return;
    scheme = DEFAULT_COLOURS;
    std::vector<double> first_pages, page_downs;
    // Run 0 warms up and is thrown away, so 5 runs go round six times.
    for (int run = 0; run <= runs; ++run) {
        auto backend = std::make_unique<TimedKeys>();
        // The console takes over the backend below; this plain pointer is kept to start the clock
        // and read the times, which happens before the next console_use.
        TimedKeys* keys = backend.get();
        for (int i = 0; i < 100; ++i) keys->keys.push_back(KEY_EXTENDED + SCAN_PGDN);
        keys->keys.push_back(KEY_ESCAPE_CODE);
        console_use(std::move(backend));
        init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        // Set after the table is open, so the first entry covers invoice_list up to its first wait
        // for a key.
        keys->returned = cpu_now();
        invoice_list();
        close_all_tables();
        if (run == 0) continue;
        first_pages.push_back(keys->work.front());
        // The first entry is the opening page and is left out here; 5 runs give 500 PgDn times.
        page_downs.insert(page_downs.end(), keys->work.begin() + 1, keys->work.end());
    }
    console_use(nullptr);
    double slowest = *std::max_element(page_downs.begin(), page_downs.end());
    char note[96];
    std::snprintf(note, sizeof note, "(CPU; slowest %.2f ms; limit 2 ms)", slowest * 1e3);
    rows.push_back({"invoice pick list: open, first page", median(first_pages), 0, 0, "(CPU; counts the bills)"});
    rows.push_back({"invoice pick list: PgDn", median(page_downs), 0, 0, note});
}

void purge_count_row(int runs) {
    if (!wanted("purge: count")) return;
    std::vector<double> counts;
    int32_t bills = 0, owing = 0;
    for (int run = 0; run <= runs; ++run) {
        open_table(BILL_HEADER_TABLE, SLOT_BILL_HEADER, 0);
        // Opening and closing the table stay outside the timed stretch. The totals in the note are
        // those of the last run.
        const double start = cpu_now();
        count_in_range(SLOT_BILL_HEADER, BILL_NUMBER_FIELD, 1, 99999, BILL_BALANCE_FIELD, &bills, &owing);
        const double seconds = cpu_now() - start;
        close_all_tables();
        if (run > 0) counts.push_back(seconds);
    }
    char note[96];
    std::snprintf(note, sizeof note, "(CPU; %ld bills, %ld owing; limit 20 ms)", long(bills), long(owing));
    rows.push_back({"purge: count the bills of 1-99999", median(counts), 0, 0, note});
}

}  // namespace engine_bench
