// The tests' SQL on books on the test server: the statements they write for SQLite's books
// (books_sql.h), said as PostgreSQL says them, so that one test makes, damages and reads its
// book on either backend.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The SQLite statements said in PostgreSQL: the tables' names quoted, as the engine makes
// them; INSERT OR REPLACE as a delete of the key and an insert; SQLite's triggers that
// refuse a write (CREATE TRIGGER name BEFORE op ON table [WHEN condition] BEGIN SELECT
// RAISE(ABORT, 'text'); END) as a function and a row trigger that raise it, and DROP
// TRIGGER name as dropping them. Everything else passes as it is.
std::string postgres_sql(const std::string& statements);
// Makes SQLite's functions that the tests' statements call in a database on the server:
// day('MM/DD/YYYY') as books_sql.h has it, printf with %d and %f conversions, group_concat
// and unicode.
// "" when they were made, else the server's message.
std::string add_sqlite_functions(const std::string& connection);

// The statements, said in PostgreSQL, run on the database in one transaction; a failure
// names them and the server's message.
[[nodiscard]] testing::AssertionResult sql_on_server(const std::string& connection, const std::string& statements);
// The first column of the first row of a query said in PostgreSQL, as text; "" for none.
std::string query_on_server(const std::string& connection, const std::string& query);
// Every table of the books in name order (the engine's own aside), every record in key
// order, every value exactly, as books_dump gives those of SQLite's file; "" when the
// database cannot be read.
std::string server_books_dump(const std::string& connection, const std::string& left_out = "");
