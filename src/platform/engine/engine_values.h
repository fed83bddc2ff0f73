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
