// The whole content of a data directory's books as text, read with SQLite behind the
// program's back: for checking that books are exactly as they were.
#pragma once

#include <string>

// Every table in name order, every record in key order, every value exactly (numbers
// with all their digits); "" when the database cannot be read.
std::string books_dump(const std::string& database_path);
// SQLite's own check of the file: "ok" when it is sound.
std::string integrity_check(const std::string& database_path);
