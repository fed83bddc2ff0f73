// SQL on a data directory's books behind the program's back, as another program (the
// sqlite3 shell) would run it: for making a test's book, damaging it on purpose, and
// reading what is on disk. Statements may call day('MM/DD/YYYY'), the day number of a
// date as the books keep it (day_numbers.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

// Runs the statements (one or more, separated by semicolons) on the database file, which
// must exist; a failure names the statement and SQLite's message.
[[nodiscard]] testing::AssertionResult sql_on(const std::string& database_path, const std::string& statements);
// The first column of the first row of a query, as text ("" when there is none or the
// query fails), read as a reader of the file alone.
std::string query_on(const std::string& database_path, const std::string& query);

// Every table in name order, every record in key order, every value exactly (numbers
// with all their digits); "" when the database cannot be read.
std::string books_dump(const std::string& database_path);
// The same without the rows of one table (its name still listed), for a table such as the
// audit lines whose times and processes differ from run to run.
std::string books_dump_without(const std::string& database_path, const std::string& left_out);
// SQLite's own check of the file: "ok" when it is sound.
std::string integrity_check(const std::string& database_path);
