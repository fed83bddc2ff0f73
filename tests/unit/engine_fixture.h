// A data directory of its own for each engine test, with a small table "T" in it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine.h"

class TempDirectory {
public:
    TempDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tallyon-engine-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Fields of "T": 1 key, 2 name, 3 count (short), 4 total (long), 5 amount (number), 6 day (date).
inline const std::vector<FieldDef> test_fields = {
    {"key", FieldType::alpha, 8},      {"name", FieldType::alpha, 20},
    {"count", FieldType::short_int, 0}, {"total", FieldType::long_int, 0},
    {"amount", FieldType::number, 0},  {"day", FieldType::date, 0},
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine_init(), ENGINE_OK);
        ASSERT_EQ(engine_create_table(path("T").c_str(), test_fields), ENGINE_OK);
    }
    void TearDown() override {
        engine_exit();
        engine_set_defaults(0, 16, 32, 0, 0, nullptr);
    }

    std::string path(const std::string& table) const { return dir.path() + "/" + table; }

    // Opens a table and a record buffer on it.
    void open(const std::string& table, int16_t* handle, int16_t* record) {
        ASSERT_EQ(engine_open_table(path(table).c_str(), handle, 0, 1), ENGINE_OK);
        ASSERT_EQ(engine_open_record_buffer(*handle, record), ENGINE_OK);
    }
    void open_t() { open("T", &t, &r); }

    int16_t insert(const std::string& key, const std::string& name = "x") {
        engine_empty_record(r);
        engine_put_alpha(r, 1, key.c_str());
        engine_put_alpha(r, 2, name.c_str());
        return engine_insert_record(t, r);
    }
    void insert_all(const std::vector<std::string>& keys) {
        for (const std::string& key : keys) ASSERT_EQ(insert(key), ENGINE_OK) << key;
    }

    // Field 1 of the current record, read through get_record.
    std::string current_key() {
        if (engine_get_record(t, r) != ENGINE_OK) return "<none>";
        return alpha(1);
    }
    std::string alpha(int field, int size = 64) {
        std::vector<char> text(size_t(size), '?');
        engine_get_alpha(r, field, size, text.data());
        return text.data();
    }
    int32_t number_of_current() {
        int32_t number = -1;
        return engine_current_record_number(t, &number) == ENGINE_OK ? number : -1;
    }
    int32_t count() {
        int32_t n = -1;
        EXPECT_EQ(engine_record_count(t, &n), ENGINE_OK);
        return n;
    }
    std::vector<std::string> scan() {
        std::vector<std::string> keys;
        for (int16_t s = engine_first_record(t); s == ENGINE_OK; s = engine_next_record(t))
            keys.push_back(current_key());
        return keys;
    }

    TempDirectory dir;
    int16_t t = -1, r = -1;
};

// A plain SQLite connection to the test's database, as another program would have it.
class OtherConnection {
public:
    explicit OtherConnection(const std::string& directory) {
        if (sqlite3_open_v2(engine_database_path(directory).c_str(), &db_, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            throw std::runtime_error("cannot open the database");
    }
    ~OtherConnection() { sqlite3_close(db_); }
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    sqlite3* get() const { return db_; }
    std::string text(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};
