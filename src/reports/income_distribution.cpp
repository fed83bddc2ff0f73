#include "reports/income_distribution.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "billing/rules/bill_totals.h"
#include "reports/report_run.h"
#include "store/ordered_read.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/dialog_window.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "values/numbers.h"
#include "values/texts.h"

namespace {

constexpr int DESCRIPTION_SIZE = 23;  // the first 22 characters of the description

// A service's figures for the period.
struct ServiceIncome {
    long code;
    char description[DESCRIPTION_SIZE];
    char unit[sizeof service_rec.unit];
    double quantity;
    double income;
    double cost_or_tax;  // the service's cost per unit (profit), or the lines' tax (tax)
};

bool in_period(int32_t date) { return date_from <= date && date <= date_to; }

// The profit report or the tax report; false on Escape.
bool choose_variant(bool* profit) {
    DialogWindow selections(8, 12, 10, 70, "Report Selections");
    clear_at(2, 5, 0);
    put_text_at(2, 5, "Profit Report or Tax Report (P/T)? ");
    int choice = read_choice("pt");
    if (choice == KEY_ESCAPE_CODE) return false;
    *profit = choice == 'p';
    return true;
}

// Every service of the catalogue, however many, in numeric code order, with no sales yet.
std::vector<ServiceIncome> load_services(bool profit) {
    std::vector<ServiceIncome> services;
    for_each_record(SLOT_SERVICE, [&] {
        ServiceIncome entry{};
        entry.code = field_whole_number(service_rec.code);
        copy_text(entry.description, sizeof entry.description, service_rec.description);
        copy_text(entry.unit, sizeof entry.unit, service_rec.unit);
        if (profit) entry.cost_or_tax = service_rec.cost;
        services.push_back(entry);
        return true;
    });
    std::stable_sort(services.begin(), services.end(),
                     [](const ServiceIncome& a, const ServiceIncome& b) { return a.code < b.code; });
    return services;
}

// The service a line's code names; nullptr when none on file has it. Codes are whole
// numbers from 1, so a code that reads as no such number names none.
ServiceIncome* service_of_line(std::vector<ServiceIncome>& services) {
    long code = field_whole_number(bill_line_rec.service_code);
    if (code < 1) return nullptr;
    auto found = std::lower_bound(services.begin(), services.end(), code,
                                  [](const ServiceIncome& entry, long wanted) { return entry.code < wanted; });
    return found != services.end() && found->code == code ? &*found : nullptr;
}

// The lines with a quantity of every bill of the period, added to their services;
// false when Escape abandoned the report.
bool add_period_sales(std::vector<ServiceIncome>& services, bool profit) {
    bool abandoned = false;
    OrderedRead read = bills_dated(with_bill_children(OrderedRead{}), date_from, date_to);
    // A bill's number and date and its lines' figures are all it adds up.
    read.fields = {BILL_NUMBER_FIELD, BILL_DATE_FIELD};
    read.child_fields = {LINE_SERVICE_FIELD, LINE_QUANTITY_FIELD, LINE_TAX_FIELD, LINE_EXTENSION_FIELD};
    for_each_in_order(SLOT_BILL_HEADER, read, SLOT_BILL_LINE, [&] {
        abandoned = report_aborted;
        if (abandoned) return false;
        if (!in_period(bill_header_rec.bill_date)) return true;
        for_each_read_line(int32_t(std::atol(bill_header_rec.bill_number)), [&] {
            const BillLineRec& line = bill_line_rec;
            if (line.quantity == 0) return true;  // a text-only line
            ServiceIncome* service = service_of_line(services);
            if (!service) return true;
            service->quantity += line.quantity;
            service->income += line.extension;
            if (!profit) service->cost_or_tax += line.tax;
            return true;
        });
        return true;
    });
    return !abandoned;
}

// A line a service and the totals; after Escape emit_line sends nothing more.
void emit_services(const std::vector<ServiceIncome>& services, bool profit) {
    double income = 0;
    double third = 0;
    double fourth = 0;
    for (const ServiceIncome& service : services) {
        double cost_or_tax = profit ? service.cost_or_tax * service.quantity : service.cost_or_tax;
        double profit_or_total = profit ? service.income - cost_or_tax : service.income + cost_or_tax;
        emit_formatted("%4ld %-22s %11.2f %3s %11.2f %11.2f %11.2f\n", service.code, service.description,
                       service.quantity, service.unit, service.income, cost_or_tax, profit_or_total);
        income += service.income;
        third += cost_or_tax;
        fourth += profit_or_total;
    }
    emit_formatted("%-42s  -----------------------------------\n", " ");
    emit_formatted("%-42s  %11.2f %11.2f %11.2f\n", "TOTALS", income, third, fourth);
}

}  // namespace

void income_distribution_report() {
    ReportRun run;
    if (!run.start(
            "Income Distribution Report", 28,
            {{BILL_HEADER_TABLE, SLOT_BILL_HEADER}, {BILL_LINE_TABLE, SLOT_BILL_LINE}, {SERVICE_TABLE, SLOT_SERVICE}}))
        return;
    bool profit = true;
    if (!choose_variant(&profit)) return;
    select_window(run.body_window());
    clear_window();
    if (!select_dates()) return;
    set_centred_heading(0, profit ? "INCOME DISTRIBUTION REPORT (PROFIT)\n" : "INCOME DISTRIBUTION REPORT (TAX)\n");
    set_period_heading(1);
    if (profit)
        set_heading(2, "CODE DESCRIPTION                  QTY   UNIT    $INCOME       $COST     $PROFIT\n");
    else
        set_heading(2, "CODE DESCRIPTION                  QTY   UNIT    $INCOME       $TAX       $TOTAL\n");
    set_rule_heading(3, 79);
    run.begin_body();
    std::vector<ServiceIncome> services = load_services(profit);
    if (!add_period_sales(services, profit)) return;
    emit_services(services, profit);
    // The last page waits for its key also after an Escape during the output.
    end_output();
    if (to_printer && !report_aborted) complete_print_job();
}
