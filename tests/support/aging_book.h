// The small book of the aging golden files, aged on 01/07/93, written into a data
// directory with SQL: four customers (7, on one bill, is not on file), twelve bills from
// 10/09/92 to 01/08/93 and their receipts, among them receipts after the aging date.
#pragma once

#include <string>

class DataDir;

void add_aging_book(const DataDir& data);
