#include "billing/repeat_billing.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <string>

#include "billing/rules/earlier_repeat_bills.h"
#include "billing/rules/new_bill.h"
#include "billing/rules/repeat_bill.h"
#include "store/action_tables.h"
#include "store/all_or_nothing.h"
#include "store/claims.h"
#include "store/company.h"
#include "store/records.h"
#include "store/tables.h"
#include "ui/action_screen.h"
#include "ui/colours.h"
#include "ui/dialog_window.h"
#include "ui/field_entry.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"
#include "values/numbers.h"

namespace {

enum class Mode { leave, all_customers, one_by_one };

// The run's view of the month: who is billed already, and whether they are billed again.
struct Run {
    Mode mode = Mode::leave;
    int32_t date = 0;
    std::map<std::string, EarlierRepeatBill> billed_this_month;
    bool bill_again = true;
    int count = 0;
    int left_out = 0;
    RunClaims customers;  // customer by customer, each claimed while it is shown
};

int ask_at(int row, const char* question) {
    use_label_colour();
    put_text_at(row, 2, question);
    return ask_yes_no();
}

Mode choose_mode() {
    for (;;) {
        use_label_colour();
        clear_window();
        int answer = ask_at(2, "GENERATE REPEAT BILLING FOR ALL CUSTOMERS (Y/N)? ");
        if (answer == KEY_ESCAPE_CODE) return Mode::leave;
        use_value_colour();
        put_char(answer == 'y' ? 'Y' : 'N');
        if (answer == 'n') return Mode::one_by_one;
        if (ask_at(4, "ARE YOU SURE (Y/N)?") == 'y') return Mode::all_customers;
    }
}

void write_labels() {
    use_label_colour();
    clear_at(4, 1, 0);
    put_text_at(5, 20, "NEXT BILL NUMBER:");
    put_text_at(7, 2, "CUSTOMER NUMBER:");
    put_text_at(8, 2, "  CUSTOMER NAME:");
    put_text_at(9, 2, "   SERVICE CODE:");
    put_text_at(10, 2, "SVC DESCRIPTION:");
    put_text_at(11, 2, "  SERVICE PRICE:");
    put_text_at(12, 2, "   SVC QUANTITY:");
}

// The number the customer's bill would take, as a new bill takes it: the stored next
// number past the numbers on file. When none is left, making the bill says so.
void show_customer() {
    start_new_bill();
    use_value_colour();
    put_text_at(7, 19, customer_rec.number);
    clear_at(5, 38, 12);
    put_fmt_at(5, 38, "%ld", long(next_bill_counter));
    put_text_at(8, 19, customer_rec.name);
    put_text_at(9, 19, customer_rec.repeat_service_code);
}

void show_service() {
    use_value_colour();
    put_text_at(10, 19, service_rec.description);
    put_fmt_at(11, 19, "%7.2f", customer_rec.repeat_amount);
    put_fmt_at(12, 19, "%5.2f", customer_rec.repeat_quantity);
}

void clear_customer() {
    for (int row = 7; row <= 12; ++row) clear_at(row, 19, 38);
    clear_at(13, 2, 60);
}

// The bill that already holds this month's repeat service for the customer in memory.
const EarlierRepeatBill* earlier_bill(const Run& run) {
    auto found = run.billed_this_month.find(customer_rec.number);
    return found == run.billed_this_month.end() ? nullptr : &found->second;
}

void show_earlier_bill(const EarlierRepeatBill& earlier) {
    use_label_colour();
    put_text_at(13, 2, "ALREADY BILLED THIS MONTH:");
    use_value_colour();
    put_fmt_at(13, 29, "BILL %ld OF %s", long(earlier.bill_number), format_date(nullptr, earlier.bill_date));
}

// 'y', 'n' or Escape in either case, or Enter for the answer offered.
int yes_no_or_enter(int offered) {
    for (;;) {
        int key = std::tolower(read_key());
        if (key == KEY_ENTER_CODE) return offered;
        if (key == 'y' || key == 'n' || key == KEY_ESCAPE_CODE) return key;
    }
}

// A customer billed already this month is shown its earlier bill and offered N, so that
// Enter does not bill the month twice.
int create_bill_answer(const EarlierRepeatBill* earlier) {
    use_label_colour();
    put_text_at(14, 2, "CREATE BILL (Y/N)?");
    if (!earlier) return ask_yes_no();
    show_earlier_bill(*earlier);
    use_value_colour();
    put_text_at(14, 21, "N");
    int answer = yes_no_or_enter('n');
    clear_at(14, 21, 1);
    return answer;
}

// Whether the scan goes on after a bill that could not be written: a header refused, or
// no number left, ends it.
bool run_goes_on_after(int error) { return error != ERR_WRITE_BILL_HEADER && error != ERR_BILL_NUMBER_RANGE; }

// One bill written with its line and the advanced number, all or nothing; its number is
// claimed until it is stored, as bill entry claims the number it offers.
int store_repeat_bill(int32_t date) {
    RecordClaim offered;
    return write_all_or_nothing(
        ERR_WRITE_BILL_HEADER, [&] { return make_repeat_bill(date, &offered); }, Snapshot::company);
}

// Customer by customer, the customer the scan stands on is claimed and read again as it is
// stored now; false when another program has it open, and the scan passes it over.
bool claim_customer(Run& run) {
    if (run.mode != Mode::one_by_one) return true;
    if (!run.customers.take(SLOT_CUSTOMER, int32_t(field_whole_number(customer_rec.number)))) return false;
    goto_record(SLOT_CUSTOMER, current_record_number(SLOT_CUSTOMER));
    get_customer();
    return true;
}

// Whether the customer in memory, who has a repeat service, gets a bill in this run:
// 'y', 'n', or Escape to end the run.
int decide(Run& run) {
    const EarlierRepeatBill* earlier = earlier_bill(run);
    if (run.mode == Mode::one_by_one) return create_bill_answer(earlier);
    if (earlier && !run.bill_again) {
        ++run.left_out;
        return 'n';
    }
    return 'y';
}

// The customer in memory shown, and billed when it has a repeat service and the mode says
// so; false when the scan ends here, on Escape or after a failure that ends it, whose
// error is then in *error.
bool bill_claimed_customer(Run& run, int* error) {
    show_customer();
    bool billed = find_repeat_service();
    if (billed) {
        show_service();
        int answer = decide(run);
        if (answer == KEY_ESCAPE_CODE) return false;
        billed = answer == 'y';
    }
    if (billed) {
        // In the all-customers mode the caller shows the error once the run is rolled
        // back, so that no transaction is held while the error window waits.
        bool all = run.mode == Mode::all_customers;
        int failed = all ? make_repeat_bill(run.date) : store_repeat_bill(run.date);
        if (failed && !all) show_error(failed);
        if (failed && (all || !run_goes_on_after(failed))) {
            *error = failed;
            return false;
        }
        if (!failed) ++run.count;
    }
    clear_customer();
    return true;
}

// The customer in memory, claimed first customer by customer: one that another program has
// open is passed over, to be named at the end of the run.
bool bill_customer(Run& run, int* error) {
    if (!claim_customer(run)) return true;
    const int32_t claimed = int32_t(field_whole_number(customer_rec.number));
    const bool goes_on = bill_claimed_customer(run, error);
    run.customers.release(SLOT_CUSTOMER, claimed);
    return goes_on;
}

// The customers in key order, a bill for each one with a repeat service as the mode says.
// In the all-customers mode every bill goes into the caller's transaction and the first
// failure ends the scan; the result is then that failure's error.
int scan_customers(Run& run) {
    int error = 0;
    for_each_record(SLOT_CUSTOMER, [&] { return bill_customer(run, &error); });
    return error;
}

// The whole run in one transaction, committed before the completion line: a failure
// anywhere, or a run cut short, leaves the books as they were before it.
void bill_all_customers(Run& run) {
    int error = write_all_or_nothing(
        ERR_WRITE_BILL_HEADER, [&] { return scan_customers(run); }, Snapshot::company);
    if (error == 0) return;
    run.count = run.left_out = 0;
    show_error(error);
}

// Before a run for all customers: those already billed this month are counted, and left
// out unless the operator says Y.
bool bill_them_again(size_t already_billed) {
    DialogWindow question({12, 13, 10, 65}, {scheme.C_EDITTXT, scheme.C_SELECT, 0, 1});
    put_fmt_at(1, 3, "%zu CUSTOMERS ALREADY BILLED THIS MONTH", already_billed);
    put_text_at(2, 3, "BILL THEM AGAIN (Y/N)? N");
    return yes_no_or_enter('n') == 'y';
}

void show_completion(const Run& run) {
    use_label_colour();
    put_fmt_at(16, 2, "*** COMPLETED ***   %d BILLS GENERATED", run.count);
    if (run.left_out > 0) put_fmt_at(17, 2, "%d CUSTOMERS ALREADY BILLED THIS MONTH LEFT OUT", run.left_out);
    const std::string passed = run.customers.passed_over_text(64);
    if (!passed.empty()) put_text_at(18, 2, passed.c_str());
}

}  // namespace

void generate_repeat_bills() {
    ActionScreen screen("Repeat Billing", {5, 21, 5, 70});
    ActionTables tables{{BILL_HEADER_TABLE, SLOT_BILL_HEADER},
                        {BILL_LINE_TABLE, SLOT_BILL_LINE},
                        {SERVICE_TABLE, SLOT_SERVICE},
                        {CUSTOMER_TABLE, SLOT_CUSTOMER},
                        {COMPANY_TABLE, SLOT_COMPANY}};
    Run run;
    run.date = today_date;
    run.mode = choose_mode();
    if (run.mode == Mode::leave) return;
    BooksClaim books;  // a run for all customers has the whole book
    if (run.mode == Mode::all_customers && !books.take_or_refuse()) return;
    run.billed_this_month = repeat_bills_of_month(run.date);
    if (run.mode == Mode::all_customers && !run.billed_this_month.empty())
        run.bill_again = bill_them_again(run.billed_this_month.size());
    write_labels();
    if (run.mode == Mode::all_customers)
        bill_all_customers(run);
    else
        scan_customers(run);
    tables.close();
    show_completion(run);
    read_key();
}
