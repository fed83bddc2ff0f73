// Escape typed while a report prints is seen before the next line: the line being printed
// goes out whole, with its line end, and nothing after it.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "golden.h"
#include "platform/console.h"
#include "platform/script_console.h"
#include "report_fixture.h"
#include "reports/aging.h"
#include "reports/income_distribution.h"
#include "reports/period_reports.h"
#include "reports/report_output.h"
#include "reports/statements.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/keyboard.h"

namespace {

// Answers key reads with its keys in turn (Escape once they are used up); once the printer
// has taken escape_at bytes, a poll finds an Escape waiting.
class EscapeAtByte : public ConsoleBackend {
public:
    EscapeAtByte(std::deque<int> keys, std::function<bool()> typed)
        : keys_(std::move(keys)), typed_(std::move(typed)) {}

    int text_mode() override { return 3; }
    void present(const unsigned char*) override {}
    int wait_key() override {
        if (waiting_ || keys_.empty()) {
            waiting_ = false;
            return KEY_ESCAPE_CODE;
        }
        int key = keys_.front();
        keys_.pop_front();
        return key;
    }
    bool key_waiting() override {
        if (!taken_ && typed_()) waiting_ = taken_ = true;
        return waiting_;
    }
    void discard_typeahead() override {}
    void bell() override {}
    void finish() override {}
    void clear_output() override {}

private:
    std::deque<int> keys_;
    std::function<bool()> typed_;
    bool waiting_ = false;
    bool taken_ = false;
};

struct EscapeCase {
    const char* golden;
    void (*report)();
    const char* typed_in;  // Escape comes while the printer takes the first line holding this
};

void PrintTo(const EscapeCase& c, std::ostream* out) { *out << c.golden; }

class EscapeWhilePrinting : public ReportTest, public testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeWhilePrinting, IsSeenWithinTheLineBeingPrinted) {
    const EscapeCase& c = GetParam();
    const GoldenCase golden = read_golden_case(c.golden);
    for (const std::string& book : golden.books) sql(golden_book_sql(book));
    load_company();
    close_table(SLOT_COMPANY);
    const GoldenRun* printer_run = nullptr;
    for (const GoldenRun& run : golden.runs)
        if (run.output == "printer") printer_run = &run;
    ASSERT_NE(printer_run, nullptr);
    std::vector<ScriptKey> parsed;
    std::string error;
    ASSERT_TRUE(parse_key_script(printer_run->keys, &parsed, &error)) << error;
    std::deque<int> keys;
    for (const ScriptKey& key : parsed) keys.push_back(key.code);

    const std::string whole = printer_bytes(printer_run->text);
    const size_t line = whole.find(c.typed_in);
    ASSERT_NE(line, std::string::npos);
    const size_t escape_at = line + 3;                        // the line is under way
    const size_t line_end = whole.find('\n', escape_at) + 2;  // its line feed and carriage return
    console_use(std::make_unique<EscapeAtByte>(keys, [&] { return printed_.size() >= escape_at; }));
    c.report();
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(printed_, whole.substr(0, line_end));
    for (int slot = 0; slot < TABLE_COUNT; ++slot) EXPECT_EQ(table_handles[slot], -1) << "slot " << slot;
}

INSTANTIATE_TEST_SUITE_P(Reports, EscapeWhilePrinting,
                         testing::Values(EscapeCase{"aging_by_date", aging_report, "Casco Bay"},
                                         EscapeCase{"statements", statements, "Casco Bay"},
                                         EscapeCase{"period_billing_detail", period_billing_report, "** BILL"},
                                         EscapeCase{"tax_billed", tax_billed_report, "TOTALS"},
                                         EscapeCase{"income_distribution_profit", income_distribution_report,
                                                    "TOTALS"}),
                         [](const testing::TestParamInfo<EscapeCase>& info) { return std::string(info.param.golden); });

}  // namespace
