#include "store/books.h"

#include "platform/engine.h"

std::string books_file(const std::string& directory) { return engine_database_path(directory); }

bool books_exist(const std::string& directory) { return engine_database_exists(directory); }

bool books_writable(const std::string& directory, std::string* problem) {
    return engine_database_writable(directory, problem);
}

int books_file_names(const std::string& directory) { return engine_database_names(directory); }
