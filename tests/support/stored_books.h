// The bills, their lines and the company's next bill number read straight from the
// database by a read-only connection, which leaves the files as a killed program left
// them (it neither checkpoints nor removes the write-ahead log).
#pragma once

#include <map>
#include <string>
#include <vector>

struct StoredLine {
    int seq = 0;
    double quantity = 0;
    std::string service_code;
    double tax = 0;
    double extension = 0;
};

struct StoredBill {
    std::string customer;
    double amount = 0, tax = 0, balance = 0;
    bool printed = false;
    std::vector<StoredLine> lines;  // from sequence 0 to the first missing one
    bool editable() const { return balance == amount; }
};

struct StoredBooks {
    bool opened = false;
    std::string integrity;  // the rows of PRAGMA integrity_check, one a line
    long next_bill_number = 0;
    std::map<long, StoredBill> bills;
    std::vector<std::string> stray_lines;  // keys of lines behind a gap or without their bill
};

StoredBooks read_stored_books(const std::string& database);
// The same of books on the server that a connection string names; their integrity is the
// server's, "ok" once they can be read.
StoredBooks read_stored_books_on_server(const std::string& connection);

struct LineTotals {
    double amount = 0, tax = 0;
};
// A bill's totals from its lines, added as the line area adds them, in sequence order.
LineTotals totals_of_lines(const StoredBill& bill);

// Whether the write-ahead log beside the database ends in frames of a transaction that
// was being written and was never committed.
bool log_holds_unfinished_transaction(const std::string& database);
