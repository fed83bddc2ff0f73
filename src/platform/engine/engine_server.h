// Thin RAII wrappers over libpq and the engine's values on a PostgreSQL server, for the
// server backend: connections, results, parameters in the server's binary forms, and
// statements sent together in one round trip.
#pragma once

#include <libpq-fe.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine_values.h"

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

struct ConnectionFree {
    void operator()(PGconn* connection) const { PQfinish(connection); }
};
using ServerConnection = std::unique_ptr<PGconn, ConnectionFree>;

// Connects with the options of a connection string as libpq reads it, none of them taken
// as another connection string, and with the texts passed as bytes. nullptr with libpq's
// reason in problem, on one line, when it fails. A server that does not answer is given a
// few seconds unless the connection string or PGCONNECT_TIMEOUT names a connect_timeout.
ServerConnection connect_to_server(const std::string& connection, std::string* problem);
// In a process forked from the one that connected: closes the connection without a word to
// the server, whose session goes on as the parent's.
void forsake_connection(ServerConnection& server);
// libpq's message of a failure on one line.
std::string one_line(const char* message);

// The server's types of the engine's three kinds.
constexpr Oid TEXT_TYPE = 25;
constexpr Oid BIGINT_TYPE = 20;
constexpr Oid DOUBLE_TYPE = 701;
Oid server_type(ColumnKind kind);

// The parameters of one statement, in the binary forms of their types (texts as their bytes).
class Parameters {
public:
    void add_text(const std::string& text);
    void add_integer(int64_t value);
    void add_null();
    // The values of a row, each of its column's kind; a blank is NULL.
    void add_row(const Row& row);

    int count() const { return int(values_.size()); }
    const char* const* values() const { return values_.data(); }
    const int* lengths() const { return lengths_.data(); }
    const int* formats() const { return formats_.data(); }

private:
    void add_bytes(uint64_t bits);

    std::vector<const char*> values_;
    std::vector<int> lengths_, formats_;
    std::deque<std::array<char, 8>> binary_;  // a deque keeps the bytes where values_ points
};

// One statement of a round trip: a prepared one by its name, or a fixed text of the engine
// (no outside text in it).
struct Step {
    std::string prepared;
    const char* text = nullptr;
    const Parameters* parameters = nullptr;
};
// Runs the statements in one round trip, each in binary and in order; a failure leaves the
// ones after it undone. The results, one a statement (nullptr for one not run); false
// when one failed.
bool run_together(PGconn* connection, const std::vector<Step>& steps, std::vector<Result>* results);
// Runs one prepared statement with binary parameters and results.
Result run_prepared(PGconn* connection, const std::string& name, const Parameters& parameters);
// Runs one fixed statement text of the engine, with text parameters and results.
Result run_text(PGconn* connection, const char* text, const std::vector<std::string>& parameters = {});

bool succeeded(const PGresult* result);
// The status of a failed statement, from its SQLSTATE.
int16_t status_from_server(const PGresult* result);

// The binary columns first .. first + columns.size() - 1 of a row of a result.
void read_server_row(const PGresult* result, int row, const std::vector<Column>& columns, Row* values, int first = 0);
int64_t read_server_integer(const PGresult* result, int row, int column);
