// A table of a database: its columns as the schema declares them, checked against the
// engine's rules and the program's layout, and its statements.
#include <strings.h>

#include <algorithm>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_state.h"

namespace {

// strcasecmp returns 0 for names that are equal apart from the case of ASCII letters, so "Text"
// matches TEXT.
bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// The whole declared name must match one of the dialect's three types. kind is written only on a
// match, so a value the caller put there beforehand survives a miss.
bool known_kind(const Dialect& dialect, const std::string& declared, ColumnKind* kind) {
    for (ColumnKind k : {ColumnKind::text, ColumnKind::integer, ColumnKind::real}) {
        if (same_name(declared, declared_type(dialect, k))) {
            *kind = k;
            return true;
        }
    }
    return false;
}

std::string column_text(size_t index, const std::string& name) {
    return "column " + std::to_string(index + 1) + " \"" + name + "\"";
}

std::string declared_as(const std::string& type) {
    return type.empty() ? "has no declared type" : "is declared " + type;
}

// The first place where the columns differ from the layout; empty when they do not.
std::string layout_difference(const std::vector<DeclaredColumn>& columns, const std::vector<FieldDef>& layout,
                              const Dialect& dialect) {
    // The two lambdas tell a misplaced column from an absent one: each looks for a name anywhere
    // on the other side, whatever its position.
    auto in_layout = [&](const std::string& name) {
        for (const FieldDef& field : layout)
            if (same_name(name, field.name)) return true;
        return false;
    };
    auto in_table = [&](const char* name) {
        for (const DeclaredColumn& column : columns)
            if (same_name(column.name, name)) return true;
        return false;
    };
    // Runs to the longer of the two lists, so a surplus on either side is found. With 2 columns
    // and a layout of 3 fields, i = 2 reports column 3 as missing.
    for (size_t i = 0; i < std::max(columns.size(), layout.size()); ++i) {
        if (i >= columns.size()) return column_text(i, layout[i].name) + " is missing";
        const DeclaredColumn& column = columns[i];
        // Must stay ahead of the read of layout[i] below: the size test ends the walk when the
        // table has more columns than the layout.
        if (i >= layout.size() || !in_layout(column.name))
            return column_text(i, column.name) + " is not in the program's record layout";
        const FieldDef& field = layout[i];
        if (!same_name(column.name, field.name)) {
            // The names differ at this place, so the message depends on whether the field exists
            // further on. For a table (id, city, name) and a layout (id, name, city), i = 1 finds
            // "name" elsewhere and says that column 2 is "city" where the program needs "name".
            if (!in_table(field.name)) return column_text(i, field.name) + " is missing";
            return "column " + std::to_string(i + 1) + " is \"" + column.name + "\", the program needs \"" +
                   field.name + "\" there";
        }
        // The field's type is turned into the dialect's own word for it, so one layout serves both
        // backends.
        const char* type = declared_type(dialect, column_kind(field.type));
        if (!same_name(column.type, type))
            return column_text(i, column.name) + " " + declared_as(column.type) + ", the program needs " + type;
    }
    return "";
}

// A dialect may have a second name for bytewise order. The pointer is tested first because
// strcasecmp must not be given a null.
bool bytewise(const Dialect& dialect, const std::string& collation) {
    return same_name(collation, dialect.bytewise) ||
           (dialect.other_bytewise && same_name(collation, dialect.other_bytewise));
}

// What keeps the table from being one of this engine's: every column of the dialect's
// three types, column 1 alone the primary key, a text compared as bytes. Empty when it is one.
std::string shape_difference(const TableShape& shape, const Dialect& dialect) {
    const std::vector<DeclaredColumn>& columns = shape.columns;
    if (columns.empty()) return "it has no columns";
    ColumnKind kind;
    // Types are checked before the key, so the tests below can count on every column having a
    // known kind.
    for (size_t i = 0; i < columns.size(); ++i)
        if (!known_kind(dialect, columns[i].type, &kind))
            return column_text(i, columns[i].name) + " " + declared_as(columns[i].type) + ", the engine keeps only " +
                   dialect.text + ", " + dialect.integer + " and " + dialect.real;
    const std::string& key = columns[0].name;
    if (!columns[0].in_key) return column_text(0, key) + " is not its primary key";
    // Column 1 is in the key by now; any further key column would make the key a compound one,
    // while the engine finds a row by one text alone.
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i].in_key)
            return column_text(i, columns[i].name) + " is part of its primary key, which must be column 1 alone";
    // The loop above left kind at the last column's value, so it is looked up again for column 1.
    // The lookup itself succeeds here, as all types have passed.
    if (known_kind(dialect, columns[0].type, &kind) && kind != ColumnKind::text)
        return column_text(0, key) + " is declared " + columns[0].type + ", the key must be " + dialect.text;
    if (!bytewise(dialect, shape.key_collation))
        return column_text(0, key) + " compares with " +
               (shape.key_collation.empty() ? "no collation" : shape.key_collation) +
               ", the key must compare as bytes (" + dialect.bytewise + ")";
    // Whatever else the backend noted about the table comes last; when that is empty too, the
    // table is accepted.
    return shape.other_problem;
}

std::vector<Column> engine_columns(const std::vector<DeclaredColumn>& declared, const Dialect& dialect) {
    std::vector<Column> columns;
    for (const DeclaredColumn& column : declared) {
        // The kind is preset because known_kind leaves it alone on a miss; columns that passed
        // shape_difference all match and overwrite it.
        Column engine_column{column.name, ColumnKind::text};
        known_kind(dialect, column.type, &engine_column.kind);
        columns.push_back(std::move(engine_column));
    }
    return columns;
}

// Stricter than same_name: a column renamed only in its case, or moved to another place, counts as
// a change. The prepared statements carry these names and their order.
bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].kind != b[i].kind) return false;
    return true;
}

// The table's shape when it can be opened as one of this engine's tables and with the
// layout when one is given; otherwise ENGINE_BAD_TABLE with a plain line in problem, or
// the status of the lookup.
int16_t inspect_table(Backend& backend, const std::string& name, const std::vector<FieldDef>* layout, TableShape* shape,
                      std::string* problem) {
    // A nonzero status is the lookup's own, such as ENGINE_NO_SUCH_TABLE, and is passed on with
    // problem untouched.
    if (int16_t status = backend.describe(name, shape)) return status;
    std::string difference = table_shape_problem(*shape, backend.dialect(), layout);
    if (difference.empty()) return ENGINE_OK;
    *problem = difference;
    return ENGINE_BAD_TABLE;
}

}  // namespace

// The integer case leaves the switch for the return at the end, so every path returns a type and a
// kind added to the enum can still draw the compiler's warning.
const char* declared_type(const Dialect& dialect, ColumnKind kind) {
    switch (kind) {
    case ColumnKind::text: return dialect.text;
    case ColumnKind::real: return dialect.real;
    case ColumnKind::integer: break;
    }
    return dialect.integer;
}

// The layout is compared first, so a table that fails both checks is described in terms of what
// the program needs. A null layout skips that comparison and leaves only the engine's own rules.
std::string table_shape_problem(const TableShape& shape, const Dialect& dialect, const std::vector<FieldDef>* layout) {
    std::string difference = layout ? layout_difference(shape.columns, *layout, dialect) : "";
    if (difference.empty()) difference = shape_difference(shape, dialect);
    return difference.empty() ? "" : "Table " + shape.name + ": " + difference;
}

bool table_exists(Database& database, const std::string& name, int16_t* status) {
    TableShape shape;
    *status = database.backend->describe(name, &shape);
    bool found = *status == ENGINE_OK;
    // A missing table is an answer here, not an error: the result is false with ENGINE_OK. Other
    // failures also give false but keep their status, so the caller must look at both.
    if (*status == ENGINE_NO_SUCH_TABLE) *status = ENGINE_OK;
    return found;
}

// The schema is read at every open, even for a table already known, so a change made since the
// last open is noticed before the known Table is used again. A null result counts no use of the
// table.
Table* acquire_table(Database& database, const std::string& name, const std::vector<FieldDef>* layout, int16_t* status,
                     std::string* problem) {
    TableShape shape;
    if ((*status = inspect_table(*database.backend, name, layout, &shape, problem))) return nullptr;
    std::vector<Column> columns = engine_columns(shape.columns, database.backend->dialect());
    // Looked up by the schema's spelling rather than the caller's, so opens as "Names" and "names"
    // share one Table and one key index.
    auto it = database.tables.find(shape.name);
    // Only a table without users may be replaced: open handles hold plain pointers to it, which
    // erasing would leave dangling.
    if (it != database.tables.end() && it->second->users == 0 && !same_columns(it->second->columns, columns)) {
        database.tables.erase(it);  // another program changed the table since it was last open
        it = database.tables.end();
    }
    if (it == database.tables.end()) {
        auto table = std::make_unique<Table>();
        table->database = &database;
        table->name = shape.name;
        table->columns = std::move(columns);
        // Prepared before the table enters the map, so a failure destroys the new Table and leaves
        // no entry without statements.
        if ((*status = database.backend->prepare(table->name, table->columns, &table->sql))) return nullptr;
        it = database.tables.emplace(shape.name, std::move(table)).first;
    }
    ++it->second->users;
    return it->second.get();
}

// The table stays known to its database, key index and all, for the next open.
void release_table(Table* table) {
    --table->users;
    // acquire_table counts no use of the database, yet one is given back here: the use taken by
    // acquire_database passes to the table once it is acquired. When acquire_table fails, that use
    // is still the caller's to release.
    release_database(table->database);
}
