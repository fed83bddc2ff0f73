/*
 * Passes each request about a directory's books on to the platform engine, so that callers need
 * only this module and not the engine's own names. What it adds is the table layouts, handed over
 * where the engine has to know how the books' tables look. Failures come back as the engine
 * reports them, with the reason in problem.
 */
#include "store/books.h"

#include "store/table_layouts.h"

BooksPlace books_place(const std::string& directory) { return engine_books_place(directory); }

std::string books_server_file(const std::string& directory) { return engine_books_file(directory); }

bool name_books_server(const std::string& directory, const std::string& connection, std::string* problem) {
    return engine_name_server(directory, connection, problem);
}

void place_books(const std::string& connection) { engine_place_books(connection); }

void make_new_books_alone() { engine_make_new_books_alone(); }

// The result is the reason itself, so an empty string means the connection string can be used,
// unlike the functions here that return true on success.
std::string books_connection_problem(const std::string& connection, const std::string& from) {
    return engine_connection_problem(connection, from);
}

BooksPlace books_server_place(const std::string& connection, const std::string& from) {
    return engine_server_place(connection, from);
}

std::string books_model(const std::string& directory) { return engine_books_model(directory); }

void name_the_connections(const std::string& name) { engine_set_application_name(name); }

int programs_on_books_server(const BooksPlace& place, std::string* problem) {
    return engine_programs_on_server(place, problem);
}

bool copy_books(const BooksPlace& from, const BooksPlace& to, long* records, std::string* problem) {
    // The layouts tell the engine which tables make up the books.
    return engine_copy_books(from, to, table_layouts(), records, problem);
}

// No layouts are passed here, so ENGINE_OK does not say that the tables match the program;
// books_usable checks that.
int reach_books(const std::string& directory, std::string* problem) { return engine_reach_books(directory, problem); }

bool books_usable(const std::string& directory, std::string* problem) {
    return engine_books_usable(directory, table_layouts(), problem);
}

std::string books_file(const std::string& directory) { return engine_database_path(directory); }

bool books_exist(const std::string& directory) { return engine_database_exists(directory); }

bool books_writable(const std::string& directory, std::string* problem) {
    return engine_database_writable(directory, problem);
}

int books_file_names(const std::string& directory) { return engine_database_names(directory); }

int join_books_claims(const std::string& directory, std::string* problem) {
    return engine_open_claims(directory, problem);
}
