/*
 * Tests the books against their rules and can put the totals of bill headers right. A check makes
 * sure first that the books are there and sound, then opens them. The headers are read before the
 * other tables, because the set of bill numbers gathered from them decides whether a line, a
 * receipt or the company's next number fits. Findings collect in one BooksCheck, and its mendable
 * list is what a caller hands to the mending. The table loops load each record into a shared
 * instance such as receipt_rec, so a value is used or copied before the next record is read.
 */
#include "books_check.h"

#include <cmath>
#include <cstring>
#include <set>

#include "billing/rules/balances.h"
#include "billing/rules/bill_totals.h"
#include "billing/rules/lookups.h"
#include "book_values.h"
#include "book_writer.h"
#include "store/all_or_nothing.h"
#include "store/backups.h"
#include "store/books.h"
#include "store/keys.h"
#include "store/records.h"
#include "store/tables.h"
#include "values/amounts.h"
#include "values/error_numbers.h"

namespace {

// Amounts agree when they come to the same cents; a balance rounds a receipt's effect
// to cents, so it may lie up to half a cent from the amount less the receipts.
constexpr double HALF_CENT = 0.005 + 1e-9;
constexpr int SEQUENCE_KEY_LENGTH = 7;  // "%05ld%02d"

// 10.004 agrees with 10.00, while 10.01 does not: the margin is wider than half a cent only by
// enough to absorb the error of binary fractions.
bool agree(double a, double b) { return std::fabs(a - b) <= HALF_CENT; }

std::string bill_text(long bill) { return "bill " + whole_decimal(bill); }

struct Header {
    long number;
    double amount, tax, balance;
};

double receipts_of(int32_t bill) {
    double total = 0;
    for_each_receipt(bill, [&] {
        total += receipt_rec.amount;
        return true;
    });
    return total;
}

// The bill headers in key order; a key that is no padded bill number is a problem.
std::vector<Header> read_headers(BooksCheck* check) {
    // The headers are copied out first, so that the loops over lines and receipts in check_header
    // do not run inside this loop.
    std::vector<Header> headers;
    for_each_record(SLOT_BILL_HEADER, [&] {
        const BillHeaderRec& h = bill_header_rec;
        long number = 0;
        char key[sizeof h.bill_number] = "";
        // A number that parses is not enough. It is written back as a key and compared, so "102"
        // without its two leading blanks is reported although it reads as 102.
        bool numbered = key_number(h.bill_number, &number) && number >= FIRST_BILL_NUMBER && number <= LAST_BILL_NUMBER;
        if (numbered) make_bill_key(key, sizeof key, number);
        if (!numbered || std::strcmp(key, h.bill_number) != 0) {
            check->problems.push_back("a bill header has the key \"" + std::string(h.bill_number) +
                                      "\", which is no bill number padded to five places");
            // Returning true goes on to the next record. The bill stays out of the list, so its
            // lines and receipts are later reported as belonging to no bill.
            return true;
        }
        headers.push_back(Header{number, h.bill_amount, h.tax_amount, h.balance_due});
        return true;
    });
    return headers;
}

void check_header(const Header& h, BooksCheck* check) {
    double amount, tax;
    totals_from_lines(int32_t(h.number), &amount, &tax);
    if (!agree(amount, h.amount) || !agree(tax, h.tax)) {
        // A bill is listed once even when amount and tax are both wrong. A wrong balance alone
        // does not list it, since mending starts from the lines.
        check->mendable.push_back(int32_t(h.number));
        if (!agree(amount, h.amount))
            check->problems.push_back(bill_text(h.number) + ": bill_amount is " + shortest_decimal(h.amount) +
                                      ", its lines add up to " + shortest_decimal(amount));
        if (!agree(tax, h.tax))
            check->problems.push_back(bill_text(h.number) + ": tax_amount is " + shortest_decimal(h.tax) +
                                      ", the tax of its lines adds up to " + shortest_decimal(tax));
    }
    double receipts = receipts_of(int32_t(h.number));
    // A balance of exactly 0 passes whatever the receipts are. Any other must fit the stored
    // amount, not the total of the lines, so one wrong amount can give two problems.
    if (h.balance != 0 && !agree(h.balance, h.amount - receipts))
        check->problems.push_back(bill_text(h.number) + ": balance_due is " + shortest_decimal(h.balance) +
                                  ", its bill_amount less its receipts is " + shortest_decimal(h.amount - receipts));
}

// The records of the lines or the receipts, one table of bill-and-sequence keys.
struct SequenceTable {
    int slot;
    const char* key;  // the key field of the table's instance
    const char* what;
    int last_sequence;
};

// The records of one such table in key order: each keyed by a bill that is there and a
// sequence, the sequences of a bill from 0 without a hole.
long check_sequences(const SequenceTable& table, const std::set<long>& bills, BooksCheck* check) {
    const char* what = table.what;
    long records = 0, bill = -1;
    int expected = 0;
    // Key order keeps the records of a bill together, so one pass with the last bill and the next
    // expected sequence is enough. Records with a bad key are counted too, but leave both values
    // alone.
    for_each_record(table.slot, [&] {
        ++records;
        std::string text = table.key;
        long number = 0, sequence = 0;
        // "0010204" is bill 102, sequence 4. Blanks are refused separately because bill numbers
        // elsewhere are padded with them, and here the padding is zeros.
        if (text.size() != SEQUENCE_KEY_LENGTH || text.find(' ') != std::string::npos ||
            !key_number(text.substr(0, 5), &number) || !key_number(text.substr(5), &sequence) ||
            sequence > table.last_sequence) {
            check->problems.push_back(std::string("a ") + what + " has the key \"" + text +
                                      "\", which is no bill number and sequence");
            return true;
        }
        // The bill is looked up only when its number changes, so a missing bill gives one problem
        // however many records name it.
        if (number != bill) {
            bill = number;
            expected = 0;
            if (!bills.count(number))
                check->problems.push_back(std::string(what) + " " + text + " belongs to no bill: there is no " +
                                          bill_text(number));
        }
        if (sequence != expected)
            check->problems.push_back(bill_text(number) + ": " + what + " " + whole_decimal(sequence) +
                                      " follows a hole, there is no " + what + " " + whole_decimal(expected));
        // Counting goes on from the sequence found: 0, 1, 3, 4 reports only 3, and one hole gives
        // one problem.
        expected = int(sequence) + 1;
        return true;
    });
    return records;
}

void check_company(const std::set<long>& bills, BooksCheck* check) {
    if (find_key(SLOT_COMPANY, COMPANY_CODE) != 0) {
        check->problems.push_back(std::string("the company record ") + COMPANY_CODE + " is missing");
        // Without the record there is no next number to test.
        return;
    }
    get_company();
    long next = company_rec.next_bill_number;
    if (next < FIRST_BILL_NUMBER || next > LAST_BILL_NUMBER)
        check->problems.push_back("the company's next bill number " + whole_decimal(next) + " is no bill number");
    else if (bills.count(next))
        check->problems.push_back("the company's next bill number " + whole_decimal(next) + " is taken by a bill");
}

void check_rules(BooksCheck* check) {
    std::vector<Header> headers = read_headers(check);
    std::set<long> bills;
    for (const Header& h : headers) {
        bills.insert(h.number);
        check_header(h, check);
    }
    check->bills = long(headers.size());
    check->lines = check_sequences({SLOT_BILL_LINE, bill_line_rec.line_key, "line", LAST_LINE_SEQ}, bills, check);
    check->receipts = check_sequences({SLOT_RECEIPT, receipt_rec.receipt_key, "receipt", RECEIPTS_PER_BILL - 1}, bills,
                                      check);
    check_company(bills, check);
}

// The headers of the bills take the totals of their lines, and a balance that was the
// amount less the receipts stays so: 0, or ERR_UPDATE_BILL_HEADER for a refused write.
int mend_headers(const std::vector<int32_t>& bills) {
    for (int32_t bill : bills) {
        char key[sizeof bill_header_rec.bill_number];
        make_bill_key(key, sizeof key, bill);
        // A bill without a header is passed over and does not fail the others.
        if (!find_bill(key)) continue;
        double amount, tax;
        totals_from_lines(bill, &amount, &tax);
        double receipts = receipts_of(bill);
        BillHeaderRec& h = bill_header_rec;
        // This must be worked out before the amount is replaced. With an amount of 100, receipts
        // of 40 and a balance of 60 the balance follows, and lines of 120 make it 80. A balance of
        // 0 beside an amount of 100 and receipts of 30 does not follow and is left.
        bool followed = agree(h.balance_due, h.bill_amount - receipts);
        h.bill_amount = amount;
        h.tax_amount = tax;
        if (followed) h.balance_due = receipts == 0 ? amount : rounded_to_cents(amount - receipts);
        put_bill_header();
        if (update_record(SLOT_BILL_HEADER) != 0) return ERR_UPDATE_BILL_HEADER;
    }
    return 0;
}

}  // namespace

BooksCheck check_books(const std::string& directory) {
    BooksCheck check;
    std::string problem;
    const BooksPlace place = books_place(directory);
    if (place.on_server) {
        // The server keeps its own files sound; what it gives must be the books.
        if (!books_usable(directory, &problem)) {
            check.problems.push_back("the books on the server " + place.shown + " cannot be used: " + problem);
            return check;
        }
    } else if (!books_exist(directory)) {
        check.problems.push_back("there are no books in " + directory);
        return check;
    } else if (!check_books_file(books_file(directory), &check.problems)) {
        // The reasons are already in check.problems. The rules are not tried on a file that
        // failed, as they read it through the table layer.
        return check;
    }
    if (open_books(directory, &problem))
        check_rules(&check);
    else
        check.problems.push_back(problem);
    // Runs after a failed open as well, so that both ways out leave the tables closed.
    close_books();
    return check;
}

bool mend_bill_headers(const std::string& directory, const std::vector<int32_t>& bills, std::string* problem) {
    if (!open_books(directory, problem)) {
        close_books();
        return false;
    }
    // All bills go through one call, so that a refused write at the third does not leave the first
    // two mended.
    bool written = write_all_or_nothing(ERR_UPDATE_BILL_HEADER, [&] { return mend_headers(bills); }) == 0;
    if (!written) *problem = "the bill headers could not be written; nothing was changed";
    close_books();
    return written;
}
