// The export of the books for an accountant: one CSV file a table (RFC 4180, UTF-8, a
// header row, one row a record, columns named as in the books) and an aging file with
// the aging report's figures. Read through the table layer, the whole export is one
// moment of the books.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExportChoice {
    int32_t from = 0;        // bills and receipts dated from this day; 0 for no limit
    int32_t to = 0;          // up to this day; 0 for no limit
    int32_t aging_date = 0;  // the day the aging file ages the bills to
};

struct ExportedFile {
    std::string name;
    long rows;
};

// Values as the books hold them, in a form any program reads without knowing the books:
// - keys without their padding ("  102" as 102), and after the key of a line or receipt
//   (bill number and sequence, "0010204") its bill_number and sequence;
// - texts in UTF-8 (the books keep code page 437);
// - dates as YYYY-MM-DD, an empty field for no date;
// - numbers as the shortest decimal that reads back to the stored double, so that sums
//   are those of the books; whole numbers as they are; taxable as Y or N;
// - the aging file's amounts with two decimals, as the report prints them.
// customers.csv and services.csv hold every record, bills.csv the bills dated in the
// choice, bill_lines.csv their lines, receipts.csv the receipts dated in it; aging.csv
// every bill the aging report lists on the aging date. The folder is made like the data
// directory when missing; each file has the mode and group of engine_books_model (the
// database's), replacing one of its name. The engine must be started. False with the
// reason in problem.
bool export_books(const std::string& directory, const std::string& folder, const ExportChoice& choice,
                  std::vector<ExportedFile>* files, std::string* problem);
