#include "platform/engine/engine_values.h"

#include <cmath>
#include <cstring>

namespace {

// A REAL column holds neither a negative zero (it reads back as 0.0) nor a NaN (it
// becomes NULL). A negative zero is stored as 0.0, so that every SQLite tool finds it
// equal to 0; a NaN goes in as its eight bytes, least significant first.
void bind_number(sqlite3_stmt* statement, int index, double number) {
    if (!std::isnan(number)) {
        sqlite3_bind_double(statement, index, number == 0.0 ? 0.0 : number);
        return;
    }
    uint64_t bits;
    std::memcpy(&bits, &number, sizeof bits);
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
    sqlite3_bind_blob(statement, index, bytes, sizeof bytes, SQLITE_TRANSIENT);
}

// Books written before negative zeros were stored as 0.0 hold them as eight bytes too;
// they read back as 0.0 like every zero.
double read_number(sqlite3_stmt* statement, int column) {
    if (sqlite3_column_type(statement, column) != SQLITE_BLOB ||
        sqlite3_column_bytes(statement, column) != 8)
        return sqlite3_column_double(statement, column);
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
    double number;
    std::memcpy(&number, &bits, sizeof number);
    return number == 0.0 ? 0.0 : number;
}

void read_value(sqlite3_stmt* statement, int column, ColumnKind kind, Value* value) {
    if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
        *value = std::monostate{};
        return;
    }
    switch (kind) {
    case ColumnKind::text: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        size_t size = size_t(sqlite3_column_bytes(statement, column));
        if (!text) text = "";
        if (auto* held = std::get_if<std::string>(value))
            held->assign(text, size);
        else
            *value = std::string(text, size);
        break;
    }
    case ColumnKind::integer:
        *value = int64_t(sqlite3_column_int64(statement, column));
        break;
    case ColumnKind::real:
        *value = read_number(statement, column);
        break;
    }
}

}  // namespace

ColumnKind column_kind(FieldType type) {
    switch (type) {
    case FieldType::alpha: return ColumnKind::text;
    case FieldType::number: return ColumnKind::real;
    case FieldType::short_int:
    case FieldType::long_int:
    case FieldType::date: break;
    }
    return ColumnKind::integer;
}

const char* declared_type(ColumnKind kind) {
    switch (kind) {
    case ColumnKind::text: return "TEXT";
    case ColumnKind::real: return "REAL";
    case ColumnKind::integer: break;
    }
    return "INTEGER";
}

const std::string& row_key(const Row& row) {
    static const std::string none;
    const auto* key = row.empty() ? nullptr : std::get_if<std::string>(&row[0]);
    return key ? *key : none;
}

void bind_text(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_STATIC);
}

void bind_row(sqlite3_stmt* statement, int first, const Row& row) {
    for (size_t i = 0; i < row.size(); ++i) {
        int index = first + int(i);
        if (const auto* text = std::get_if<std::string>(&row[i]))
            bind_text(statement, index, *text);
        else if (const auto* integer = std::get_if<int64_t>(&row[i]))
            sqlite3_bind_int64(statement, index, *integer);
        else if (const auto* number = std::get_if<double>(&row[i]))
            bind_number(statement, index, *number);
        else
            sqlite3_bind_null(statement, index);
    }
}

void read_row(sqlite3_stmt* statement, const std::vector<Column>& columns, Row* row) {
    row->resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        read_value(statement, int(i), columns[i].kind, &(*row)[i]);
}
