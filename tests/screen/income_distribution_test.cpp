#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "golden.h"
#include "period_book_fixture.h"
#include "platform/engine.h"
#include "platform/printer.h"
#include "platform/printer_capture.h"
#include "reports/income_distribution.h"
#include "reports/report_output.h"

namespace {

class IncomeDistribution : public PeriodBookTest {
protected:
    // The printed lines of the services: a code right-aligned in four columns, a blank,
    // and the figures to column 79.
    std::vector<std::string> printed_service_lines() const {
        std::vector<std::string> lines;
        for (size_t at = 0; at < printed_.size();) {
            size_t end = printed_.find("\n\r", at);
            if (end == std::string::npos) end = printed_.size();
            std::string line = printed_.substr(at, end - at);
            at = end + 2;
            if (line.size() == 79 && std::isdigit(static_cast<unsigned char>(line[3])) && line[4] == ' ' &&
                line.substr(0, 4).find_first_not_of(" 0123456789") == std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

    // The TOTALS line's figures.
    std::string printed_totals() const {
        size_t at = printed_.find("TOTALS");
        return at == std::string::npos ? "" : printed_.substr(at, printed_.find('\n', at) - at);
    }

    static const char* const february_keys;
};

const char* const IncomeDistribution::february_keys = "2/1/93{Enter}2/28/93{Enter}";

TEST_F(IncomeDistribution, TheTitleAndTheQuestion) {
    run(income_distribution_report, "s{Dump}x{F1}{Esc}");
    std::vector<std::string> lines = dump_lines();
    EXPECT_EQ(dumped_text(lines, first_line_, 3, 28, 26), "Income Distribution Report");
    // The selections window: interior from row 8, column 10.
    EXPECT_EQ(dumped_text(lines, first_line_, 7, 11, 17), "Report Selections");
    EXPECT_EQ(dumped_text(lines, first_line_, 9, 14, 35), "Profit Report or Tax Report (P/T)? ");
}

TEST_F(IncomeDistribution, EscapeAtTheQuestionOrInTheDatesEndsWithoutAKeyWait) {
    for (const char* keys : {"p{Esc}", "pt{Esc}", "pp12/1/92{Enter}{Esc}"}) {
        SCOPED_TRACE(keys);
        printed_.clear();
        run(income_distribution_report, keys);
        EXPECT_EQ(printed_, "\r");
    }
}

// Every service is listed, the 100th and later ones too, and the income is that of every
// line of the period that has a quantity and a service on file, the 100th line of a full
// bill among them.
TEST_F(IncomeDistribution, AllOf150ServicesAreListedAndTheirIncomeCounted) {
    sql("WITH RECURSIVE s(n) AS (SELECT 420 UNION ALL SELECT n + 1 FROM s WHERE n < 565) INSERT INTO TK_SCSVC "
        "SELECT printf('%3d', n), 'Service ' || n, 78, 'EA', n / 10.0, 1.0 FROM s");
    // Bill 300 of 100 lines, one of each of services 466 to 565: the last, on sequence 99,
    // sells 565 alone. Bill 301 has lines of services 410 (not on file) and 120, and a
    // text-only line that carries an amount.
    sql("INSERT INTO TK_SCBHD VALUES ('  300', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', 727595, 0, 0, 0, 0)");
    sql("INSERT INTO TK_SCBHD VALUES ('  301', '   1', 'Westbrook Marina', '', '', '', '', 0.0, '', 727622, 0, 0, 0, 0)");
    sql("WITH RECURSIVE s(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM s WHERE n < 99) INSERT INTO TK_SCBLN "
        "SELECT printf('00300%02d', n), printf('%3d', 466 + n), n + 1, 'Line', 'EA', 0.25, 0.0, (n + 1) * 0.25 FROM s");
    sql("INSERT INTO TK_SCBLN VALUES ('0030100', '410', 3.0, 'Gutter repair', 'FT', 30.0, 0.0, 90.0)");
    sql("INSERT INTO TK_SCBLN VALUES ('0030101', '120', 2.0, 'Rental', 'DAY', 45.0, 0.0, 90.0)");
    sql("INSERT INTO TK_SCBLN VALUES ('0030102', '', 0.0, 'Carried over', '', 0.0, 0.0, 12.5)");
    ASSERT_EQ(query("SELECT count(*) FROM TK_SCSVC"), "150");
    const std::string expected_income = query(
        "SELECT printf('%11.2f', sum(l.extension)) FROM TK_SCBLN l JOIN TK_SCBHD h ON substr(l.line_key, 1, 5) = "
        "printf('%05d', CAST(h.bill_number AS INTEGER)) WHERE h.bill_date BETWEEN 727595 AND 727622 AND "
        "l.quantity <> 0 AND l.service_code IN (SELECT code FROM TK_SCSVC)");
    EXPECT_EQ(expected_income, "    1352.50");

    run(income_distribution_report, std::string("pp") + february_keys);
    std::vector<std::string> services = printed_service_lines();
    ASSERT_EQ(services.size(), 150u);
    EXPECT_EQ(services.front().substr(0, 15), " 100 Consulting");
    EXPECT_EQ(services[3].substr(0, 17), " 300 Snow removal");
    EXPECT_EQ(services.back(), " 565 Service 565                 100.00  EA       25.00      100.00      -75.00");
    // Cost 1.00 a unit of each new service, 12.50 of service 120.
    EXPECT_EQ(printed_totals(), "TOTALS" + std::string(38, ' ') + expected_income + "     5075.00    -3722.50");
    EXPECT_NE(printed_.find("Page  3"), std::string::npos);
    EXPECT_EQ(printed_.find("Page  4"), std::string::npos);
}

TEST_F(IncomeDistribution, AfterEscapeAtAScreenPageBreakTheLastPageStillWaitsForItsKey) {
    sql("WITH RECURSIVE s(n) AS (SELECT 400 UNION ALL SELECT n + 1 FROM s WHERE n < 440) INSERT INTO TK_SCSVC "
        "SELECT printf('%3d', n), 'Service ' || n, 78, 'EA', 1.0, 1.0 FROM s");
    run(income_distribution_report, std::string("sp") + period_keys + "{Esc}{Dump}x");
    EXPECT_EQ(report_aborted, 1);
    EXPECT_EQ(body_dumps().size(), 1u);
}

TEST_F(IncomeDistribution, EscapeWhilePrintingEndsTheReportWithoutItsFormFeed) {
    run(income_distribution_report, std::string("pt") + period_keys + "{Ahead}{Esc}");
    EXPECT_EQ(printed_, "\r");
    EXPECT_EQ(report_aborted, 1);
}

TEST_F(IncomeDistribution, APeriodWithoutBillsListsEveryServiceWithNothingSold) {
    run(income_distribution_report, std::string("pp") + february_keys);
    std::vector<std::string> services = printed_service_lines();
    ASSERT_EQ(services.size(), 4u);
    EXPECT_EQ(services[1], " 120 Equipment rental by th        0.00 DAY        0.00        0.00        0.00");
    EXPECT_EQ(printed_totals(), "TOTALS                                             0.00        0.00        0.00");
}

// Through a print command the report waits for the command to take the whole report and
// end, as every other report does, instead of ending it part way.
TEST_F(IncomeDistribution, APrintCommandGetsTheWholeReport) {
    sql("WITH RECURSIVE s(n) AS (SELECT 400 UNION ALL SELECT n + 1 FROM s WHERE n < 999) INSERT INTO TK_SCSVC "
        "SELECT printf('%3d', n), 'Service ' || n, 78, 'EA', 1.0, 1.0 FROM s");
    run(income_distribution_report, std::string("pp") + february_keys);
    const std::string whole = printed_;
    ASSERT_GT(whole.size(), 50000u);
    printer_capture_off();
    captured_ = false;
    setenv("TALLYON_PRINTER", "|sleep 0.2; cat > job.part && mv job.part received.txt", 1);
    run(income_distribution_report, std::string("pp") + february_keys);
    printer_end_job();
    unsetenv("TALLYON_PRINTER");
    std::ifstream received(dir_ / "received.txt", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(received), std::istreambuf_iterator<char>()) == whole)
        << "the command did not get the report";
}

}  // namespace
