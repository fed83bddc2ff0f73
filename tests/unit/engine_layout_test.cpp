// Tables are checked when they are opened: against the engine's own rules, and against
// the record layout the caller expects, with a plain line saying what differs.
#include "engine_fixture.h"

namespace {

struct BadLayout {
    // Names the case in failure messages only.
    const char* what;
    const char* columns;  // of a CREATE TABLE made by another tool
    // The text after "Table <name>: ", which the test puts in front. A column that is nowhere in
    // the table is expected to be called missing: without total, amount stands fourth, yet the
    // text says column 4 "total" is missing. With total and count swapped both exist, so column 3
    // is reported as being in the wrong place.
    const char* problem;
};

// The same on a server, whose columns always declare a type.
const BadLayout bad_server_layouts[] = {
    {"wrong type",
     "key text COLLATE \"C\" PRIMARY KEY, name text, count bigint, total bigint, amount bigint, day bigint",
     "column 5 \"amount\" is declared bigint, the program needs double precision"},
    {"type of another name",
     "key text COLLATE \"C\" PRIMARY KEY, name varchar(20), count bigint, total bigint, amount float8, day bigint",
     "column 2 \"name\" is declared character varying(20), the program needs text"},
    {"narrower integer",
     "key text COLLATE \"C\" PRIMARY KEY, name text, count integer, total bigint, amount float8, day bigint",
     "column 3 \"count\" is declared integer, the program needs bigint"},
    {"missing column", "key text COLLATE \"C\" PRIMARY KEY, name text, count bigint, amount float8, day bigint",
     "column 4 \"total\" is missing"},
    {"extra column",
     "key text COLLATE \"C\" PRIMARY KEY, name text, count bigint, total bigint, amount float8, day bigint, note text",
     "column 7 \"note\" is not in the program's record layout"},
    {"order", "key text COLLATE \"C\" PRIMARY KEY, name text, total bigint, count bigint, amount float8, day bigint",
     "column 3 is \"total\", the program needs \"count\" there"},
    {"non-text key", "key bigint PRIMARY KEY, name text, count bigint, total bigint, amount float8, day bigint",
     "column 1 \"key\" is declared bigint, the program needs text"},
    {"bytes key", "key bytea PRIMARY KEY, name text, count bigint, total bigint, amount float8, day bigint",
     "column 1 \"key\" is declared bytea, the program needs text"},
    {"no key", "key text, name text, count bigint, total bigint, amount float8, day bigint",
     "column 1 \"key\" is not its primary key"},
    {"key of two columns",
     "key text COLLATE \"C\", name text, count bigint, total bigint, amount float8, day bigint, PRIMARY KEY (key, name)",
     "column 2 \"name\" is part of its primary key, which must be column 1 alone"},
    {"key compared as the database's default",
     "key text PRIMARY KEY, name text, count bigint, total bigint, amount float8, day bigint",
     "column 1 \"key\" compares with default, the key must compare as bytes (C)"},
};

// Each differs from test_fields: key, name, count, total, amount, day.
const BadLayout bad_layouts[] = {
    {"wrong type", "key TEXT PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount INTEGER, day INTEGER",
     "column 5 \"amount\" is declared INTEGER, the program needs REAL"},
    {"type of another name",
     "key TEXT PRIMARY KEY, name VARCHAR(20), count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 2 \"name\" is declared VARCHAR(20), the program needs TEXT"},
    {"no type", "key TEXT PRIMARY KEY, name, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 2 \"name\" has no declared type, the program needs TEXT"},
    {"missing column", "key TEXT PRIMARY KEY, name TEXT, count INTEGER, amount REAL, day INTEGER",
     "column 4 \"total\" is missing"},
    {"missing last column", "key TEXT PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount REAL",
     "column 6 \"day\" is missing"},
    {"extra column",
     "key TEXT PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER, note TEXT",
     "column 7 \"note\" is not in the program's record layout"},
    {"extra column inside",
     "key TEXT PRIMARY KEY, name TEXT, note TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 3 \"note\" is not in the program's record layout"},
    {"order", "key TEXT PRIMARY KEY, name TEXT, total INTEGER, count INTEGER, amount REAL, day INTEGER",
     "column 3 is \"total\", the program needs \"count\" there"},
    {"non-text key", "key INTEGER PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 1 \"key\" is declared INTEGER, the program needs TEXT"},
    {"blob key", "key BLOB PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 1 \"key\" is declared BLOB, the program needs TEXT"},
    {"key elsewhere", "key TEXT, name TEXT PRIMARY KEY, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 1 \"key\" is not its primary key"},
    {"no key", "key TEXT, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 1 \"key\" is not its primary key"},
    {"key of two columns",
     "key TEXT, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER, PRIMARY KEY (key, name)",
     "column 2 \"name\" is part of its primary key, which must be column 1 alone"},
    {"key not compared as bytes",
     "key TEXT COLLATE NOCASE PRIMARY KEY, name TEXT, count INTEGER, total INTEGER, amount REAL, day INTEGER",
     "column 1 \"key\" compares with NOCASE, the key must compare as bytes (BINARY)"},
};

// Each layout becomes a table made in plain SQL, which the engine must then refuse with the exact
// line of its case. The first SQLite case becomes table L0 and must give: Table L0: column 5
// "amount" is declared INTEGER, the program needs REAL.
TEST_F(EngineTest, TablesThatDifferFromTheirLayoutAreRefused) {
    // The fixture has set up the books by now. That order matters, since this connection opens an
    // existing database and does not create one.
    OtherConnection other(dir.path());
    std::vector<BadLayout> layouts(std::begin(bad_layouts), std::end(bad_layouts));
    // The two kinds of books need their own lists because their SQL types differ and so do the
    // reported names: SQLite gives back VARCHAR(20) as it was declared, while the server calls
    // varchar(20) character varying(20).
    if (other.on_server()) layouts.assign(std::begin(bad_server_layouts), std::end(bad_server_layouts));
    for (size_t i = 0; i < layouts.size(); ++i) {
        const BadLayout& bad = layouts[i];
        // All the tables stay in the same books, so the index gives each its own name.
        const std::string name = std::string("L").append(std::to_string(i));
        // The quotes keep the capital L on a server, which would otherwise fold the name to lower
        // case. The success value 0 is the same for both kinds of connection. Without the table
        // the checks below would mean nothing, hence the assertion that stops the test.
        ASSERT_EQ(other.exec("CREATE TABLE \"" + name + "\" (" + bad.columns + ")"), SQLITE_OK) << bad.what;
        // New for each table, so the check after the open shows that a refused open hands out no
        // handle. That also leaves nothing to close here.
        int16_t handle = -1;
        EXPECT_EQ(engine_open_table(path(name).c_str(), &handle, 0, 1, &test_fields), ENGINE_BAD_TABLE) << bad.what;
        EXPECT_EQ(engine_table_problem(), "Table " + name + ": " + bad.problem) << bad.what;
        EXPECT_EQ(handle, -1) << bad.what;
    }
}

// Shows which differences do not matter: upper or lower case in table names, column names and
// types, other names for the same type such as int8 and float8, a NOT NULL on the key, and on a
// server the collation POSIX in place of C.
TEST_F(EngineTest, TablesShapedAsTheLayoutAreOpened) {
    OtherConnection other(dir.path());
    if (other.on_server()) {
        // Tables made by hand count their changes as the engine's own do.
        std::string sql = "CREATE TABLE \"ByHand\" (\"KEY\" text COLLATE \"C\" NOT NULL PRIMARY KEY, \"Name\" text,"
                          " count int8, total BIGINT, amount float8, day bigint);"
                          "CREATE TABLE \"RowIds\" (key text COLLATE \"POSIX\" PRIMARY KEY, name text, count bigint,"
                          " total bigint, amount double precision, day bigint);"
                          "CREATE TABLE \"Other\" (key text COLLATE \"C\" PRIMARY KEY, amount bigint);";
        // Trigger names belong to their table in PostgreSQL, so the three can share one. The
        // function they run must already exist in these books, or creating the trigger fails.
        for (const char* name : {"ByHand", "RowIds", "Other"})
            sql += std::string("CREATE TRIGGER counted AFTER INSERT OR UPDATE OR DELETE ON \"") + name +
                   "\" FOR EACH STATEMENT EXECUTE FUNCTION tallyon_engine_count_change();";
        // The server runs all statements of one such call as a single transaction, so an error in
        // one leaves none of the tables behind.
        ASSERT_EQ(other.exec(sql), SQLITE_OK);
    } else {
        // One table is WITHOUT ROWID and one is an ordinary table with row ids; the engine must
        // open both.
        ASSERT_EQ(other.exec("CREATE TABLE ByHand (KEY text NOT NULL PRIMARY KEY, Name text, count integer,"
                             " total INTEGER, amount real, day INTEGER) WITHOUT ROWID;"
                             "CREATE TABLE RowIds (key TEXT PRIMARY KEY, name TEXT, count INTEGER, total INTEGER,"
                             " amount REAL, day INTEGER);"
                             "CREATE TABLE Other (key TEXT PRIMARY KEY, amount INTEGER)"),
                  SQLITE_OK);
    }
    int16_t refused = -1;
    // Refusing this table first leaves a problem text behind, so the empty text expected after
    // each open below also shows that a successful open clears it.
    ASSERT_EQ(engine_open_table(path("Other").c_str(), &refused, 0, 1, &test_fields), ENGINE_BAD_TABLE);
    // T was made by the engine itself and must pass its own check. The table ByHand is asked for
    // in lower case and must still be found.
    for (const char* name : {"T", "byhand", "RowIds"}) {
        int16_t handle = -1;
        EXPECT_EQ(engine_open_table(path(name).c_str(), &handle, 0, 1, &test_fields), ENGINE_OK) << name;
        EXPECT_EQ(engine_table_problem(), "") << name;
        EXPECT_EQ(engine_close_table(handle), ENGINE_OK);
    }
    // The layout is the caller's: without one, the table needs only the engine's shape.
    int16_t handle = -1;
    // The same table was refused above for lacking most of the columns of test_fields. Its text
    // primary key in column 1 is enough when no layout is given.
    EXPECT_EQ(engine_open_table(path("Other").c_str(), &handle, 0, 1), ENGINE_OK);
}

}  // namespace
