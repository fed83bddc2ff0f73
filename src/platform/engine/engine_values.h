// Field values as the engine holds them, the same for both backends.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine.h"

// The kinds of column: texts, integers and numbers, each declared with its own type so that
// a database never turns one kind of value into another.
enum class ColumnKind { text, integer, real };

ColumnKind column_kind(FieldType type);

struct Column {
    std::string name;
    ColumnKind kind;
};

// A blank field is std::monostate and is stored as NULL.
using Value = std::variant<std::monostate, std::string, int64_t, double>;
using Row = std::vector<Value>;

// The key of a row; rows of this engine's tables always have one.
const std::string& row_key(const Row& row);

// A negative zero is stored as 0.0, so that every tool reading the books finds it equal
// to 0 and prints it as 0; every other number, a NaN too, keeps its bits.
double stored_number(double number);

// A name of the program's own layouts or of the database's schema, as an SQL identifier.
std::string quote_identifier(const std::string& name);

// Parts of the statements both backends prepare, their parameters written with marker
// ('?' in SQLite, '$' on a server) and numbered from 1: the columns' names, quoted;
// "?1, ?2, ..." for count parameters; "name = ?n, ..." from the column first on, the
// parameter of each column its place (a table of the key alone assigns the key to itself).
std::string column_list(const std::vector<Column>& columns);
std::string parameter_list(size_t count, char marker);
std::string assignment_list(const std::vector<Column>& columns, char marker, size_t first = 0);
