// A table of a database: its columns as the schema declares them, and its statements.
// Table and column names in the statements come from the database's own schema.
#include <strings.h>

#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

int16_t schema_name(Database& database, const std::string& name, std::string* found) {
    Statement lookup;
    int result = lookup.prepare(database.db(),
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

bool column_kind(const char* declared, ColumnKind* kind) {
    if (!declared) return false;
    if (strcasecmp(declared, "TEXT") == 0) *kind = ColumnKind::text;
    else if (strcasecmp(declared, "INTEGER") == 0) *kind = ColumnKind::integer;
    else if (strcasecmp(declared, "REAL") == 0) *kind = ColumnKind::real;
    else return false;
    return true;
}

// The columns in field order; field 1 must be the whole primary key and a text.
int16_t read_columns(Database& database, const std::string& name, std::vector<Column>* columns) {
    Statement info;
    int result = info.prepare(database.db(),
                              "SELECT name, type, pk FROM pragma_table_info(?1) ORDER BY cid");
    if (result != SQLITE_OK) return status_from_sqlite(result);
    StatementRun run(info);
    bind_text(run.get(), 1, name);
    while ((result = run.step()) == SQLITE_ROW) {
        Column column;
        column.name = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 0));
        const auto* declared = reinterpret_cast<const char*>(sqlite3_column_text(run.get(), 1));
        bool in_key = sqlite3_column_int(run.get(), 2) != 0;
        bool field_1 = columns->empty();
        if (!column_kind(declared, &column.kind) || in_key != field_1) return ENGINE_BAD_TABLE;
        columns->push_back(std::move(column));
    }
    if (result != SQLITE_DONE) return status_from_sqlite(result);
    if (columns->empty() || (*columns)[0].kind != ColumnKind::text) return ENGINE_BAD_TABLE;
    return ENGINE_OK;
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

std::string assignment_list(const std::vector<Column>& columns) {
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i)
        list += (i ? ", " : "") + quote_identifier(columns[i].name) + " = ?" + std::to_string(i + 1);
    return list;
}

int prepare_statements(Table& table) {
    const std::string name = quote_identifier(table.name);
    const std::string key = quote_identifier(table.columns[0].name);
    const std::string columns = column_list(table.columns);
    const std::string select = "SELECT " + columns + " FROM " + name;
    const std::string old_key = "?" + std::to_string(table.columns.size() + 1);
    TableStatements& sql = table.sql;
    const std::pair<Statement*, std::string> statements[] = {
        {&sql.row, select + " WHERE " + key + " = ?1"},
        {&sql.first, select + " ORDER BY " + key + " LIMIT ?1"},
        {&sql.after, select + " WHERE " + key + " > ?1 ORDER BY " + key + " LIMIT ?2"},
        {&sql.before, select + " WHERE " + key + " < ?1 ORDER BY " + key + " DESC LIMIT 1"},
        {&sql.keys, "SELECT " + key + " FROM " + name + " ORDER BY " + key},
        {&sql.insert, "INSERT INTO " + name + " (" + columns + ") VALUES (" +
                          parameter_list(table.columns.size()) + ")"},
        {&sql.update, "UPDATE " + name + " SET " + assignment_list(table.columns) + " WHERE " +
                          key + " = " + old_key},
        {&sql.erase, "DELETE FROM " + name + " WHERE " + key + " = ?1"},
    };
    for (const auto& [statement, text] : statements)
        if (int result = statement->prepare(table.database->db(), text)) return result;
    return SQLITE_OK;
}

}  // namespace

bool table_exists(Database& database, const std::string& name, int16_t* status) {
    std::string found;
    *status = schema_name(database, name, &found);
    if (*status == ENGINE_NO_SUCH_TABLE) *status = ENGINE_OK;
    return *status == ENGINE_OK && !found.empty();
}

Table* acquire_table(Database& database, const std::string& name, int16_t* status) {
    std::string found;
    if ((*status = schema_name(database, name, &found))) return nullptr;
    auto it = database.tables.find(found);
    if (it == database.tables.end()) {
        auto table = std::make_unique<Table>();
        table->database = &database;
        table->name = found;
        if ((*status = read_columns(database, found, &table->columns))) return nullptr;
        if (int result = prepare_statements(*table)) {
            *status = status_from_sqlite(result);
            return nullptr;
        }
        it = database.tables.emplace(found, std::move(table)).first;
    }
    ++it->second->users;
    return it->second.get();
}

void release_table(Table* table) {
    Database* database = table->database;
    if (--table->users == 0) database->tables.erase(table->name);
    release_database(database);
}

