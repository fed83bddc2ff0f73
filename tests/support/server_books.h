// Books on the test server: when TALLYON_TEST_BOOKS holds the connection string of a
// PostgreSQL server (tools/test-postgres starts a private one), the tests that read it run
// against that server, each in a database of its own, as well as against SQLite.
#pragma once

#include <string>

// The connection string of the test server; "" when the tests run on SQLite alone.
std::string test_server();
// The test server's connection string with another database, user or other options:
// "dbname=..." added to it; the result is in libpq's keyword=value form.
std::string test_server_with(const std::string& options);

// A database of its own on the test server for the life of the object, made empty (with
// SQL_ASCII texts, as the program's books need, unless another encoding is asked for) and
// dropped with every connection to it.
class ServerDatabase {
public:
    explicit ServerDatabase(const std::string& encoding = "SQL_ASCII");
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const std::string& name() const { return name_; }
    // The connection string of the database, for a data directory's tallyon.books.
    const std::string& connection() const { return connection_; }

private:
    std::string name_;
    std::string connection_;
};

// Runs statements on the test server's own database as its superuser (making roles and
// databases); "" when they ran, else the server's message.
std::string on_test_server(const std::string& sql);
// Runs statements on a database; "" when they ran, else the server's message. The first
// column of the first row of the last statement goes into first when given.
std::string on_server(const std::string& connection, const std::string& sql, std::string* first = nullptr);

// Writes the connection string into the directory's tallyon.books, as the setup tool does.
void name_server_in(const std::string& directory, const std::string& connection);
