// Screen tests over a real data directory: the six tables and the audit table made empty
// in a temporary directory that becomes the current one, with helpers to put records in
// and read them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "screen_fixture.h"

class BooksTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes one record: fill sets the slot's record instance (cleared first).
    static void insert(int slot, const std::function<void()>& fill);
    // Reads the record with this key into the slot's instance; false when there is none.
    static bool fetch(int slot, const std::string& key);
    static int count(int slot);

    static void add_company(const char* name, int32_t next_bill = 101);
    static void add_customer(int number, const char* name);
    static void add_service(int code, const char* description, char taxable = 'N', double price = 10.0);

    // The books' database file, and SQL on it behind the engine's back (books_sql.h).
    std::string database() const;
    void sql(const std::string& statements) const;
    std::string query(const std::string& statement) const;
    // Every record of every table, numbers exact: the whole books, to compare before and after.
    std::string books() const;

    std::filesystem::path dir_;

private:
    std::filesystem::path old_cwd_;
};
