// Every golden case of tests/golden run as it is written: its book made in empty tables,
// the company loaded as start-up loads it, and each run's keys through its report, which
// must use every key and close what it opened; the printed bytes or the screen pages are
// compared with the case's text byte for byte. With TALLYON_GOLDEN_OUTPUT naming a
// directory, each run also writes what it gave there in the case's notation
// (tests/golden/side_by_side shows it beside the expected text).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "golden.h"
#include "report_fixture.h"
#include "reports/aging.h"
#include "reports/income_distribution.h"
#include "reports/invoices.h"
#include "reports/lists.h"
#include "reports/period_reports.h"
#include "reports/receipt_reports.h"
#include "reports/statements.h"
#include "store/company.h"
#include "store/tables.h"

namespace {

const struct {
    const char* name;
    void (*report)();
} REPORTS[] = {
    {"aging_report", aging_report},
    {"statements", statements},
    {"customer_list_report", customer_list_report},
    {"services_list_report", services_list_report},
    {"company_list_report", company_list_report},
    {"period_billing_report", period_billing_report},
    {"tax_billed_report", tax_billed_report},
    {"receipt_activity_report", receipt_activity_report},
    {"credit_allocation_report", credit_allocation_report},
    {"income_distribution_report", income_distribution_report},
    {"invoice_printing", invoice_printing},
};

void (*report_named(const std::string& name))() {
    for (const auto& r : REPORTS)
        if (name == r.name) return r.report;
    return nullptr;
}

// A run of a case: its file's name and the run's place in it.
struct CaseRun {
    std::string name;
    size_t run = 0;
    std::string output;
};

void PrintTo(const CaseRun& run, std::ostream* out) { *out << run.name << ".test, " << run.output << " run"; }

// Every run of every case file, found without judging the files, which the test of each
// run reads in full.
std::vector<CaseRun> every_run() {
    std::vector<CaseRun> runs;
    for (const std::string& name : golden_case_names()) {
        std::ifstream in(std::filesystem::path(TALLYON_SOURCE_DIR) / "tests" / "golden" / (name + ".test"));
        size_t run = 0;
        for (std::string line; std::getline(in, line);) {
            for (const char* output : {"printer", "screen"})
                if (line.rfind(std::string("test ") + output + " ", 0) == 0) runs.push_back({name, run++, output});
        }
    }
    return runs;
}

void write_output(const std::string& file, const std::string& notation) {
    const char* directory = std::getenv("TALLYON_GOLDEN_OUTPUT");
    if (!directory || !*directory) return;
    std::ofstream(std::filesystem::path(directory) / file, std::ios::binary) << notation;
}

// The first line where two texts in a notation differ, as a message.
std::string first_difference(const std::string& expected, const std::string& got) {
    size_t at = 0, line = 1;
    while (at < expected.size() && at < got.size()) {
        size_t end = expected.find('\n', at);
        if (end == std::string::npos || expected.compare(at, end - at + 1, got, at, end - at + 1) != 0) break;
        at = end + 1;
        ++line;
    }
    auto line_at = [&](const std::string& text) {
        std::string shown = "(the end)";
        if (at < text.size()) shown.assign(1, '"').append(text, at, text.find('\n', at) - at).push_back('"');
        return shown;
    };
    return "line " + std::to_string(line) + " of the text: expected " + line_at(expected) + ", got " + line_at(got);
}

class GoldenCases : public ReportTest, public testing::WithParamInterface<CaseRun> {};

TEST_P(GoldenCases, GiveTheirTextByteForByte) {
    const GoldenCase golden = read_golden_case(GetParam().name);
    ASSERT_LT(GetParam().run, golden.runs.size());
    const GoldenRun& run = golden.runs[GetParam().run];
    void (*report)() = report_named(golden.report);
    ASSERT_NE(report, nullptr) << golden.name << ".test: no report " << golden.report;
    for (const std::string& book : golden.books) sql(golden_book_sql(book));
    for (const std::string& statement : golden.statements) sql(statement);
    load_company();
    close_table(SLOT_COMPANY);
    refresh_bill_counter();
    ASSERT_TRUE(company_loaded()) << "the book has no company";

    const std::string where = golden.name + ".test:" + std::to_string(run.line) + ", the " + run.output + " run";
    const std::string hint = "; tests/golden/side_by_side " + golden.name + " shows the difference";
    ReportTest::run(report, run.keys);
    const std::string file = golden.name + "." + run.output + ".txt";
    if (run.output == "printer") {
        write_output(file, printer_notation(printed_));
        EXPECT_TRUE(printed_ == printer_bytes(run.text))
            << where << ", " << first_difference(run.text, printer_notation(printed_)) << hint;
    } else {
        std::vector<std::vector<std::string>> shown = body_dumps();
        write_output(file, screen_notation(shown));
        EXPECT_TRUE(shown == screen_pages(run.text))
            << where << ", " << first_difference(run.text, screen_notation(shown)) << hint;
        EXPECT_EQ(printed_, "") << where << ": a screen run printed";
    }
}

std::string run_name(const testing::TestParamInfo<CaseRun>& info) { return info.param.name + "_" + info.param.output; }

INSTANTIATE_TEST_SUITE_P(Golden, GoldenCases, testing::ValuesIn(every_run()), run_name);

}  // namespace
