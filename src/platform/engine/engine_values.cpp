/*
 * Maps field types to column kinds, reads and normalises single values, and builds the SQL
 * fragments for a table's columns, quoting each name.
 */
#include "platform/engine/engine_values.h"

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

const std::string& row_key(const Row& row) {
    // Static, so that the returned reference stays valid when the row is empty or its first value
    // is not a text.
    static const std::string none;
    const auto* key = row.empty() ? nullptr : std::get_if<std::string>(&row[0]);
    return key ? *key : none;
}

// -0.0 == 0.0 holds, so the literal replaces it; a NaN compares unequal and passes through.
double stored_number(double number) { return number == 0.0 ? 0.0 : number; }

std::string quote_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        // A quote inside the name is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string column_list(const std::vector<Column>& columns) {
    std::string list;
    for (const Column& column : columns) {
        if (!list.empty()) list += ", ";
        list += quote_identifier(column.name);
    }
    return list;
}

std::string parameter_list(size_t count, char marker) {
    std::string list;
    for (size_t i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + std::string(1, marker) + std::to_string(i);
    return list;
}

std::string assignment_list(const std::vector<Column>& columns, char marker, size_t first) {
    // With one column and first = 1 nothing would be left to assign, and an empty SET is not valid
    // SQL.
    if (first >= columns.size()) first = 0;
    std::string list;
    for (size_t i = first; i < columns.size(); ++i)
        list += (i > first ? ", " : "") + quote_identifier(columns[i].name) + " = " + marker + std::to_string(i + 1);
    return list;
}
