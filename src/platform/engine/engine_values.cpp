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
    static const std::string none;
    const auto* key = row.empty() ? nullptr : std::get_if<std::string>(&row[0]);
    return key ? *key : none;
}

double stored_number(double number) { return number == 0.0 ? 0.0 : number; }

std::string quote_identifier(const std::string& name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}
