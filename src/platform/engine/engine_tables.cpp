// A table of a database: its columns as the schema declares them, and its statements.
// Table and column names in the statements come from the database's own schema.
#include <strings.h>

#include <algorithm>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

int16_t schema_name(sqlite3* db, const std::string& name, std::string* found) {
    Statement lookup;
    int result = lookup.prepare(db,
                                "SELECT name FROM sqlite_schema WHERE type = 'table'"
                                " AND name = ?1 COLLATE NOCASE"
                                " AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(lookup);
    bind_text(run.get(), 1, name);
    result = run.step();
    if (result == SQLITE_DONE) return ENGINE_NO_SUCH_TABLE;
    if (result != SQLITE_ROW) return status_from_sqlite(result);
    *found = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
    return ENGINE_OK;
}

// A column as the schema declares it.
struct DeclaredColumn {
    std::string name;
    std::string type;  // empty when none is declared
    bool in_key = false;
};

int16_t read_declared(sqlite3* db, const std::string& name, std::vector<DeclaredColumn>* columns) {
    Statement info;
    int result = info.prepare(db,
                              "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(info);
    bind_text(run.get(), 1, name);
    while ((result = run.step()) == SQLITE_ROW) {
        DeclaredColumn column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 1));
        column.type = type ? type : "";
        column.in_key = sqlite3_column_int(run.get(), 2) != 0;
        columns->push_back(std::move(column));
    }
    return result == SQLITE_DONE ? int16_t(ENGINE_OK) : status_from_sqlite(result);
}

// The collation of the primary key's first column, empty when the table has no key index.
int16_t key_collation(sqlite3* db, const std::string& name, std::string* collation) {
    Statement lookup;
    int result = lookup.prepare(db,
                                "SELECT x.coll FROM pragma_index_list(?1) AS l"
                                " JOIN pragma_index_xinfo(l.name) AS x"
                                " WHERE l.origin = 'pk' AND x.cid = 0 AND x.key = 1");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(lookup);
    bind_text(run.get(), 1, name);
    result = run.step();
    if (result == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        *collation = text ? text : "";
    } else if (result != SQLITE_DONE) {
        return status_from_sqlite(result);
    }
    return ENGINE_OK;
}

bool known_kind(const std::string& declared, ColumnKind* kind) {
    for (ColumnKind k : {ColumnKind::text, ColumnKind::integer, ColumnKind::real}) {
        if (strcasecmp(declared.c_str(), declared_type(k)) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

std::string column_text(size_t index, const std::string& name) {
    return "column " + std::to_string(index + 1) + " \"" + name + "\"";
}

std::string declared_as(const std::string& type) {
    return type.empty() ? "has no declared type" : "is declared " + type;
}

// The first place where the columns differ from the layout; empty when they do not.
std::string layout_difference(const std::vector<DeclaredColumn>& columns, const std::vector<FieldDef>& layout) {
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
    for (size_t i = 0; i < std::max(columns.size(), layout.size()); ++i) {
        if (i >= columns.size()) return column_text(i, layout[i].name) + " is missing";
        const DeclaredColumn& column = columns[i];
        if (i >= layout.size() || !in_layout(column.name))
            return column_text(i, column.name) + " is not in the program's record layout";
        const FieldDef& field = layout[i];
        if (!same_name(column.name, field.name)) {
            if (!in_table(field.name)) return column_text(i, field.name) + " is missing";
            return "column " + std::to_string(i + 1) + " is \"" + column.name + "\", the program needs \"" +
                   field.name + "\" there";
        }
        const char* type = declared_type(column_kind(field.type));
        if (!same_name(column.type, type))
            return column_text(i, column.name) + " " + declared_as(column.type) + ", the program needs " + type;
    }
    return "";
}

// What keeps the table from being one of this engine's: every column TEXT, INTEGER or
// REAL, column 1 alone the primary key, a text compared as bytes. Empty when it is one.
std::string shape_problem(const std::vector<DeclaredColumn>& columns, const std::string& collation) {
    if (columns.empty()) return "it has no columns";
    ColumnKind kind;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!known_kind(columns[i].type, &kind))
            return column_text(i, columns[i].name) + " " + declared_as(columns[i].type) +
                   ", the engine keeps only TEXT, INTEGER and REAL";
    const std::string& key = columns[0].name;
    if (!columns[0].in_key) return column_text(0, key) + " is not its primary key";
    for (size_t i = 1; i < columns.size(); ++i)
        if (columns[i].in_key)
            return column_text(i, columns[i].name) + " is part of its primary key, which must be column 1 alone";
    if (known_kind(columns[0].type, &kind) && kind != ColumnKind::text)
        return column_text(0, key) + " is declared " + columns[0].type + ", the key must be TEXT";
    if (!same_name(collation, "BINARY"))
        return column_text(0, key) + " compares with " + (collation.empty() ? "no collation" : collation) +
               ", the key must compare as bytes (BINARY)";
    return "";
}

std::vector<Column> engine_columns(const std::vector<DeclaredColumn>& declared) {
    std::vector<Column> columns;
    for (const DeclaredColumn& column : declared) {
        Column engine_column{column.name, ColumnKind::text};
        known_kind(column.type, &engine_column.kind);
        columns.push_back(std::move(engine_column));
    }
    return columns;
}

std::string column_list(const std::vector<Column>& columns) {
    std::string list;
    for (const Column& column : columns) {
        if (!list.empty()) list += ", ";
        list += quote_identifier(column.name);
    }
    return list;
}

std::string parameter_list(size_t count) {
    std::string list;
    for (size_t i = 1; i <= count; ++i) list += (i > 1 ? ", ?" : "?") + std::to_string(i);
    return list;
}

// From the column first on; a table of the key alone assigns the key to itself.
std::string assignment_list(const std::vector<Column>& columns, size_t first = 0) {
    if (first >= columns.size()) first = 0;
    std::string list;
    for (size_t i = first; i < columns.size(); ++i)
        list += (i > first ? ", " : "") + quote_identifier(columns[i].name) + " = ?" + std::to_string(i + 1);
    return list;
}

int prepare_statements(Table& table) {
    const std::string name = quote_identifier(table.name);
    const std::string key = quote_identifier(table.columns[0].name);
    const std::string columns = column_list(table.columns);
    const std::string select = "SELECT " + columns + " FROM " + name;
    const std::string old_key = std::string(1, '?').append(std::to_string(table.columns.size() + 1));
    // A key that is not a text (a BLOB another tool wrote) sorts after every text, so a
    // scan from a text key would meet it again and again: such records are passed over.
    // The column's affinity makes every other key a text, and every text sorts below the
    // empty BLOB, so the condition is a range of the key's index.
    const std::string text_key = key + " < x''";
    TableStatements& sql = table.sql;
    const std::pair<Statement*, std::string> statements[] = {
        {&sql.row, select + " WHERE " + key + " = ?1"},
        {&sql.first, select + " WHERE " + text_key + " ORDER BY " + key + " LIMIT ?1"},
        {&sql.after, select + " WHERE " + key + " > ?1 AND " + text_key + " ORDER BY " + key + " LIMIT ?2"},
        {&sql.before, select + " WHERE " + key + " < ?1 AND " + text_key + " ORDER BY " + key + " DESC LIMIT 1"},
        {&sql.keys, "SELECT " + key + " FROM " + name + " WHERE " + text_key + " ORDER BY " + key},
        {&sql.insert, "INSERT INTO " + name + " (" + columns + ") VALUES (" +
                          parameter_list(table.columns.size()) + ")"},
        {&sql.update, "UPDATE " + name + " SET " + assignment_list(table.columns) + " WHERE " +
                          key + " = " + old_key},
        // Leaving the key out lets SQLite change the record in place.
        {&sql.update_fields, "UPDATE " + name + " SET " + assignment_list(table.columns, 1) + " WHERE " +
                                 key + " = ?1"},
        {&sql.erase, "DELETE FROM " + name + " WHERE " + key + " = ?1"},
    };
    for (const auto& [statement, text] : statements)
        if (int result = statement->prepare(table.database->db(), text)) return result;
    return SQLITE_OK;
}

bool same_columns(const std::vector<Column>& a, const std::vector<Column>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].kind != b[i].kind) return false;
    return true;
}

// The table's name as the schema spells it and its declared columns, when it can be opened
// as one of this engine's tables and with the layout when one is given; otherwise
// ENGINE_BAD_TABLE with a plain line in problem, or the status of the lookup.
int16_t inspect_table(sqlite3* db, const std::string& name, const std::vector<FieldDef>* layout, std::string* found,
                      std::vector<DeclaredColumn>* declared, std::string* problem) {
    std::string collation;
    if (int16_t status = schema_name(db, name, found)) return status;
    if (int16_t status = read_declared(db, *found, declared)) return status;
    if (int16_t status = key_collation(db, *found, &collation)) return status;
    std::string difference = layout ? layout_difference(*declared, *layout) : "";
    if (difference.empty()) difference = shape_problem(*declared, collation);
    if (difference.empty()) return ENGINE_OK;
    *problem = "Table " + *found + ": " + difference;
    return ENGINE_BAD_TABLE;
}

}  // namespace

int16_t table_layout_problem(sqlite3* db, const std::string& name, const std::vector<FieldDef>* layout,
                             std::string* problem) {
    std::string found;
    std::vector<DeclaredColumn> declared;
    return inspect_table(db, name, layout, &found, &declared, problem);
}

bool table_exists(Database& database, const std::string& name, int16_t* status) {
    std::string found;
    *status = schema_name(database.db(), name, &found);
    if (*status == ENGINE_NO_SUCH_TABLE) *status = ENGINE_OK;
    return *status == ENGINE_OK && !found.empty();
}

Table* acquire_table(Database& database, const std::string& name, const std::vector<FieldDef>* layout,
                     int16_t* status, std::string* problem) {
    std::string found;
    std::vector<DeclaredColumn> declared;
    if ((*status = inspect_table(database.db(), name, layout, &found, &declared, problem))) return nullptr;
    std::vector<Column> columns = engine_columns(declared);
    auto it = database.tables.find(found);
    if (it != database.tables.end() && it->second->users == 0 && !same_columns(it->second->columns, columns)) {
        database.tables.erase(it);  // another program changed the table since it was last open
        it = database.tables.end();
    }
    if (it == database.tables.end()) {
        auto table = std::make_unique<Table>();
        table->database = &database;
        table->name = found;
        table->columns = std::move(columns);
        if (int result = prepare_statements(*table)) {
            *status = status_from_sqlite(result);
            return nullptr;
        }
        it = database.tables.emplace(found, std::move(table)).first;
    }
    ++it->second->users;
    return it->second.get();
}

// The table stays known to its database, key index and all, for the next open.
void release_table(Table* table) {
    --table->users;
    release_database(table->database);
}

