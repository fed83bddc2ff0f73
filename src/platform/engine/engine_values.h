// Field values as the engine holds them, and how they are kept in SQLite.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/engine.h"

// The declared column types: TEXT, INTEGER and REAL, so that SQLite's affinity never
// turns one kind of value into another.
enum class ColumnKind { text, integer, real };

ColumnKind column_kind(FieldType type);
// "TEXT", "INTEGER" or "REAL".
const char* declared_type(ColumnKind kind);

struct Column {
    std::string name;
    ColumnKind kind;
};

// A blank field is std::monostate and is stored as NULL.
using Value = std::variant<std::monostate, std::string, int64_t, double>;
using Row = std::vector<Value>;

// The key of a row; rows of this engine's tables always have one.
const std::string& row_key(const Row& row);

// Binds the values of a row to the parameters first .. first + size - 1.
void bind_row(sqlite3_stmt* statement, int first, const Row& row);
void bind_text(sqlite3_stmt* statement, int index, const std::string& text);
// Reads the result columns 0 .. columns.size() - 1 into a row.
void read_row(sqlite3_stmt* statement, const std::vector<Column>& columns, Row* row);
