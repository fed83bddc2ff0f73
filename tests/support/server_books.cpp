/*
 * Gives tests a PostgreSQL database of their own and the means to run SQL on it through libpq. The
 * server comes from an environment variable; ServerDatabase creates a uniquely named database
 * there, derives its connection string from the server's, and drops it when destroyed. Each call
 * of on_server opens and closes its own connection, so no session state passes from one call to
 * the next.
 */
#include "server_books.h"

#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

std::string quoted_value(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        // Connection strings escape quotes and backslashes with a backslash: it's becomes 'it\'s'.
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

std::string test_server() {
    const char* server = std::getenv("TALLYON_TEST_BOOKS");
    return server ? server : "";
}

std::string test_server_with(const std::string& options) {
    char* error = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(test_server().c_str(), &error);
    PQfreemem(error);
    if (!parsed) throw std::runtime_error("TALLYON_TEST_BOOKS is no connection string");
    std::string text;
    // Only options that have a value are written, each followed by a space, so the added options
    // can come straight after. libpq takes the last value of a repeated keyword, which lets dbname
    // in the added options win.
    for (const PQconninfoOption* option = parsed; option->keyword; ++option)
        if (option->val && *option->val) text += std::string(option->keyword) + "=" + quoted_value(option->val) + " ";
    PQconninfoFree(parsed);
    return text + options;
}

std::string on_server(const std::string& connection, const std::string& sql, std::string* first) {
    PGconn* db = PQconnectdb(connection.c_str());
    std::string problem;
    if (PQstatus(db) != CONNECTION_OK) {
        problem = PQerrorMessage(db);
    } else {
        PQsetNoticeProcessor(
            db, [](void*, const char*) {}, nullptr);
        PGresult* result = PQexec(db, sql.c_str());
        ExecStatusType status = PQresultStatus(result);
        // PQexec returns the result of the last statement, or of the one that failed; on failure
        // first stays as the caller left it.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            problem = PQerrorMessage(db);
        else if (first)
            *first = PQntuples(result) > 0 && PQnfields(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
    }
    // A connection that failed also has to be finished, and its message is copied before that.
    PQfinish(db);
    return problem;
}

std::string on_test_server(const std::string& sql) { return on_server(test_server(), sql); }

ServerDatabase::ServerDatabase(const std::string& encoding) {
    static int serial = 0;
    // The process number keeps parallel runs apart and the serial keeps objects within one run
    // apart.
    name_ = "tallyon_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++);
    // One left by a run that was killed, with the same process number, goes first.
    on_test_server("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    // Sent apart from the DROP, because PostgreSQL refuses both inside a transaction and runs
    // several statements in one PQexec string as one.
    std::string problem = on_test_server("CREATE DATABASE " + name_ + " ENCODING '" + encoding +
                                         "' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    if (!problem.empty()) throw std::runtime_error("cannot make the test database: " + problem);
    connection_ = test_server_with("dbname=" + name_);
}

ServerDatabase::~ServerDatabase() { on_test_server("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"); }

void name_server_in(const std::string& directory, const std::string& connection) {
    const std::string file = directory + "/tallyon.books";
    std::ofstream(file) << connection << "\n";
    // The temporary stream closes at the end of its statement, so the text is written before the
    // mode is set to owner only.
    chmod(file.c_str(), 0600);
}
