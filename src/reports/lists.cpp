/*
 * Prints the customer, service and company listings, which share one course: a ReportRun is
 * started with its tables, the headings are set, begin_body follows, and records read into the
 * shared record variables go out through emit_formatted. Services and companies are printed
 * straight from the table scan. Customers first pass through a sort that holds a key and a record
 * number, and each is read again in sorted order. Escape raises report_aborted, which the loops
 * test before they print the next record.
 */
#include "reports/lists.h"

#include "reports/report_run.h"
#include "store/company.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "ui/dialog_window.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

// The key sizes go to begin_sort and must suit the field sort_customers adds, so both places
// choose by the same by_name.
constexpr int NUMBER_KEY_SIZE = 5;
constexpr int NAME_KEY_SIZE = 37;
constexpr int LONG_ENTRY_LINES = 7;  // a customer's six lines never straddle a page break

struct CustomerListChoice {
    bool by_name;
    bool long_format;
};

// The order and the format; false on Escape.
bool choose_customer_list(CustomerListChoice* choice) {
    DialogWindow selections(6, 10, 10, 70, "Report Selections");
    put_text_at(2, 8, "SORT CUSTOMERS BY: 1=NUMBER 2=NAME ");
    int order = read_choice("12");
    if (order == KEY_ESCAPE_CODE) return false;
    put_text_at(4, 8, "DO YOU WANT THE LONG FORMAT (Y/N)?");
    int format = read_choice("yn");
    if (format == KEY_ESCAPE_CODE) return false;
    // Anything but '2' means by number and anything but 'y' the short format. The choice is
    // written only after both answers, so Escape leaves it as it was passed.
    choice->by_name = order == '2';
    choice->long_format = format == 'y';
    return true;
}

// The description of the customer's repeat service, empty when there is no such service.
const char* repeat_service_description() {
    // The text returned lies in service_rec, so it has to be used before another service is read.
    if (find_key(SLOT_SERVICE, customer_rec.repeat_service_code) != 0) return "";
    get_service();
    return service_rec.description;
}

// Five lines, which with the customer's own line make the six that LONG_ENTRY_LINES allows for; a
// line added here needs that constant raised.
void emit_customer_details() {
    emit_formatted("                 %s\n", customer_rec.address);
    emit_formatted("                 %s, %s  %s\n", customer_rec.city, customer_rec.state, customer_rec.zip);
    emit_formatted("                 Rep Code = %-4s   %s\n", customer_rec.repeat_service_code,
                   repeat_service_description());
    emit_formatted("                 Rep Amt  = %5.2f  Rep Qty = %5.2f   Tax Rate = %4.2f%%\n",
                   customer_rec.repeat_amount, customer_rec.repeat_quantity, customer_rec.tax_rate);
    emit_blank_lines(1);
}

// Every customer into the sort under its number or its name; false when the table is empty.
bool sort_customers(bool by_name) {
    bool any = false;
    for_each_record(SLOT_CUSTOMER, [&] {
        // Only the key and the record number enter the sort; list_sorted_customers fetches the
        // record itself later.
        sort_add(by_name ? customer_rec.name : customer_rec.number, current_record_number(SLOT_CUSTOMER));
        any = true;
        return true;
    });
    return any;
}

// The sorted customers with their count; false when Escape abandoned the list.
bool list_sorted_customers(ReportRun* run, bool long_format) {
    int16_t count = 0;
    // A negative number ends the sorted sequence; record number 0 would still be listed.
    for (int32_t number; (number = sort_next()) >= 0;) {
        goto_record(SLOT_CUSTOMER, number);
        get_customer();
        if (long_format && line_number + LONG_ENTRY_LINES > page_limit) new_page();
        // Tested after new_page, because on the screen that is where the user may press Escape.
        if (report_aborted) return false;
        emit_formatted("     %-5s       %-35s     %s\n", customer_rec.number, customer_rec.name, customer_rec.phone);
        ++count;
        if (long_format) emit_customer_details();
    }
    run->end_sort();
    emit_formatted("    CUSTOMER COUNT = %5d", count);
    return true;
}

const char* forms_text(int16_t forms_type) { return forms_type != 0 ? "PREPRINTED" : "PLAIN PAPER"; }

// The scan reads every company into the one company record; the current company's
// record is read back, or put back as it was should it be gone.
void restore_current_company(const CompanyRec& current) {
    if (find_key(SLOT_COMPANY, current_company_code) == 0)
        get_company();
    else
        company_rec = current;
}

}  // namespace

void customer_list_report() {
    ReportRun run;
    if (!run.start("Customer Report", 32, {{CUSTOMER_TABLE, SLOT_CUSTOMER}, {SERVICE_TABLE, SLOT_SERVICE}})) return;
    CustomerListChoice choice{};
    if (!choose_customer_list(&choice)) return;
    set_centred_heading(0, "CUSTOMER LIST\n\n");
    set_heading(1, "CUSTOMER NO.     NAME/ADDRESS                              PHONE \n");
    set_rule_heading(2, 69);
    run.begin_body();
    // A sort that can't start or finish, or an empty table, falls through to run.finish; only a
    // listing abandoned with Escape returns without it.
    if (run.begin_sort(choice.by_name ? NAME_KEY_SIZE : NUMBER_KEY_SIZE) && sort_customers(choice.by_name) &&
        run.finish_sort() && !list_sorted_customers(&run, choice.long_format))
        return;
    run.finish();
}

void services_list_report() {
    ReportRun run;
    if (!run.start("Services Report", 32, {{SERVICE_TABLE, SLOT_SERVICE}})) return;
    set_centred_heading(0, "SERVICES REPORT\n\n");
    set_heading(1, "CODE  DESCRIPTION                            TAX    UNIT     PRICE     COST\n");
    set_rule_heading(2, 79);
    run.begin_body();
    bool abandoned = false;
    for_each_record(SLOT_SERVICE, [&] {
        abandoned = report_aborted;
        if (abandoned) return false;
        // Only a capital 'Y' shows as TAX; any other value shows as NOTAX.
        emit_formatted("%-4s  %-37s %-8s %-5s %7.2f  %7.2f\n", service_rec.code, service_rec.description,
                       service_rec.taxable == 'Y' ? "TAX" : "NOTAX", service_rec.unit, service_rec.price,
                       service_rec.cost);
        return true;
    });
    if (abandoned) return;
    run.finish();
}

void company_list_report() {
    ReportRun run;
    if (!run.start("Companies List", 32, {{COMPANY_TABLE, SLOT_COMPANY}})) return;
    set_centred_heading(0, "COMPANIES LIST\n\n");
    set_heading(1, "   CODE    COMPANY NAME                          NXTBILL #       BILL FORMAT\n");
    set_rule_heading(2, 79);
    run.begin_body();
    // Copied by value before the scan, which overwrites company_rec with each company it reads.
    const CompanyRec current = company_rec;
    for_each_record(SLOT_COMPANY, [] {
        if (report_aborted) return false;
        emit_formatted("%6s     %-36s   %6ld     %15s\n", company_rec.code, company_rec.name,
                       long(company_rec.next_bill_number), forms_text(company_rec.forms_type));
        return true;
    });
    // Escape ends only the scan, so the current company is put back on that path too; a return
    // before this would leave another company in company_rec.
    restore_current_company(current);
    run.finish();
}
