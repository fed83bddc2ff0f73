// Where the books of a data directory are kept: SQLite's file in the directory, or a
// database on a server that TALLYON_BOOKS or the directory's tallyon.books names.
#include <fcntl.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"
#include "platform/engine/libpq_calls.h"

namespace {

constexpr const char* BOOKS_VARIABLE = "TALLYON_BOOKS";
// The limit counts the bytes of the file before trimming, so a string of 4096 bytes followed by a
// newline comes to 4097 and is refused.
constexpr size_t LONGEST_CONNECTION = 4096;

// Unset leaves the choice to the variable and then to the file; an empty string chooses SQLite's
// file without looking at either; any other text is the connection string.
std::optional<std::string> run_place;  // set by the setup tool

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The options a person reads to know which database it is; a password is never among them.
std::string shown_options(const PQconninfoOption* options) {
    // The order here is the order shown, whatever order libpq keeps its options in.
    static const char* const shown[] = {"service", "host", "hostaddr", "port", "dbname", "user"};
    std::string text;
    for (const char* keyword : shown)
        for (const PQconninfoOption* option = options; option->keyword; ++option) {
            if (std::strcmp(option->keyword, keyword) != 0 || !option->val || !*option->val) continue;
            std::string value = option->val;
            // A value with a blank, a quote or a backslash is quoted to show where it ends: the
            // name my books is shown as dbname='my books'.
            bool plain = value.find_first_of(" '\\") == std::string::npos;
            if (!text.empty()) text += ' ';
            text += std::string(keyword) + "=" + (plain ? value : "'" + value + "'");
        }
    return text.empty() ? "of libpq's defaults" : text;
}

// A password, or the passphrase of a client key. A dbname that is a connection string of
// its own (libpq expands one in some of its calls) is looked into too, since it is shown.
bool holds_password(const PQconninfoOption* options) {
    // libpq ends the array with an entry whose keyword is null.
    for (const PQconninfoOption* option = options; option->keyword; ++option) {
        if (!option->val || !*option->val) continue;
        const std::string keyword = option->keyword;
        if (keyword == "password" || keyword == "sslpassword") return true;
        if (keyword != "dbname" || (!std::strchr(option->val, '=') && !std::strstr(option->val, "://"))) continue;
        PQconninfoOption* inner = PQconninfoParse(option->val, nullptr);
        bool held = inner && holds_password(inner);
        PQconninfoFree(inner);
        if (held) return true;
    }
    return false;
}

// A connection string read from the file; nullopt when there is no file.
std::optional<std::string> file_connection(const std::string& file, std::string* problem) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Only a missing file means that no server is named. Another failure gives an empty string
        // and a problem, so that the caller does not turn to SQLite's file while a server may be
        // named.
        if (errno == ENOENT) return std::nullopt;
        *problem = file + " cannot be read: " + std::strerror(errno);
        return "";
    }
    // One byte more than the limit is asked for, so that a file that is too long is noticed
    // without reading all of it.
    std::string text(LONGEST_CONNECTION + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    if (text.size() > LONGEST_CONNECTION) *problem = file + " holds more than one connection string can be";
    return trimmed(text);
}

}  // namespace

std::string engine_books_file(const std::string& directory) {
    return (directory.empty() ? std::string(".") : directory) + "/tallyon.books";
}

bool engine_name_server(const std::string& directory, const std::string& connection, std::string* problem) {
    const std::string file = engine_books_file(directory);
    // O_EXCL makes this fail when the name is taken, so a connection named earlier is never
    // overwritten.
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = file + ": " + std::strerror(errno);
        return false;
    }
    const std::string text = connection + "\n";
    // The mode is set again because the umask may have taken bits from the one given to open. The
    // fsync comes last, so true also means that the text was handed to the disk.
    bool written = fchmod(fd, 0600) == 0 && write(fd, text.data(), text.size()) == ssize_t(text.size()) &&
                   fsync(fd) == 0;
    // The message is made before close and unlink, which may change errno.
    if (!written) *problem = file + ": " + std::strerror(errno);
    close(fd);
    // What was half written must go: engine_books_place would read it as a connection string, and
    // the next try would stop at O_EXCL.
    if (!written) unlink(file.c_str());
    return written;
}

// An empty connection is kept as a choice too, and is not the same as never calling this.
void engine_place_books(const std::string& connection) { run_place = connection; }

// Returns "" for a string that can be used. Nothing is connected to here, and the messages name
// only where the string came from, never its text.
std::string engine_connection_problem(const std::string& connection, const std::string& from) {
    if (connection.empty()) return "the connection string in " + from + " is empty";
    if (!libpq_problem().empty()) return "the connection string in " + from + " cannot be read: " + libpq_problem();
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    // libpq's own message may quote the string, and so a password in it: it is not shown.
    PQfreemem(error);
    if (!options) return "the connection string in " + from + " is not one that libpq can read";
    bool password = holds_password(options);
    PQconninfoFree(options);
    if (password)
        return "the connection string in " + from +
               " holds a password; take it out and keep the password in libpq's password file"
               " (~/.pgpass, or the file that PGPASSFILE names)";
    return "";
}

// The first source that is set decides: the setup tool's choice, then the variable, then the file.
// Callers must look at problem before they use the connection.
BooksPlace engine_books_place(const std::string& directory) {
    BooksPlace place;
    std::optional<std::string> connection;
    std::string from;
    const char* variable = std::getenv(BOOKS_VARIABLE);
    if (run_place) {
        // With an empty choice the connection stays unset, which leads to SQLite's file below.
        if (!run_place->empty()) connection = *run_place;
        from = "--books";
    } else if (variable && *variable) {
        connection = variable;
        from = BOOKS_VARIABLE;
    } else {
        from = engine_books_file(directory);
        connection = file_connection(from, &place.problem);
    }
    if (!connection) {
        std::string path;
        // The path as it stands serves when it cannot be resolved, so the place names a file in
        // either case.
        place.file = canonical_database_path(directory, &path) ? path : engine_database_path(directory);
        place.shown = place.file;
        return place;
    }
    // Kept aside because the next assignment replaces the whole place. It then goes over any
    // problem found there: a file that cannot be read gives an empty string, which would otherwise
    // be reported as an empty connection.
    std::string problem = place.problem;
    place = engine_server_place(*connection, from);
    if (!problem.empty()) place.problem = problem;
    return place;
}

// The place counts as on a server even when its string is refused, so a caller cannot mistake it
// for SQLite's file; shown then stays empty.
BooksPlace engine_server_place(const std::string& connection, const std::string& from) {
    BooksPlace place;
    place.on_server = true;
    place.connection = connection;
    place.problem = engine_connection_problem(place.connection, from);
    if (place.problem.empty()) {
        // Parsed once more for its options, and only after the check for passwords has passed,
        // since the result is shown to people.
        PQconninfoOption* options = PQconninfoParse(place.connection.c_str(), nullptr);
        place.shown = options ? shown_options(options) : "";
        PQconninfoFree(options);
    }
    return place;
}

std::string engine_books_model(const std::string& directory) {
    const BooksPlace place = engine_books_place(directory);
    if (!place.on_server) return place.file;
    struct stat info {};
    const std::string named = engine_books_file(directory);
    // With books on a server there is no database file to name. The file tallyon.books serves if
    // it is a regular file, not a link; otherwise, as when only the variable names the server, the
    // directory does.
    return lstat(named.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? named : (directory.empty() ? "." : directory);
}

int16_t engine_reach_books(const std::string& directory, std::string* problem) {
    problem->clear();
    if (!engine().ready) return ENGINE_NOT_READY;
    int16_t status;
    // The database is acquired only to see that it can be, and is given back at once.
    Database* database = acquire_database(directory, false, &status, problem);
    if (!database) return status;
    release_database(database);
    return ENGINE_OK;
}

// Stops at the first table that cannot be used, with problem naming the reason.
bool engine_books_usable(const std::string& directory, const std::vector<TableLayout>& tables, std::string* problem) {
    if (int16_t status = engine_reach_books(directory, problem)) {
        if (problem->empty()) *problem = "the books cannot be opened (status " + std::to_string(status) + ")";
        return false;
    }
    for (const TableLayout& table : tables) {
        int16_t status;
        Database* database = acquire_database(directory, false, &status, problem);
        if (!database) {
            if (problem->empty()) *problem = "the books cannot be opened (status " + std::to_string(status) + ")";
            return false;
        }
        Table* shared = acquire_table(*database, table.name, table.fields, &status, problem);
        if (!shared) {
            release_database(database);
            // An optional table may be missing, but one that is there must still have the right
            // layout and be readable.
            if (status == ENGINE_NO_SUCH_TABLE && table.optional) continue;
            if (status == ENGINE_NO_SUCH_TABLE)
                *problem = "the table " + table.name + " is missing";
            else if (status != ENGINE_BAD_TABLE)
                *problem = "the table " + table.name + " cannot be read (status " + std::to_string(status) + ")";
            return false;
        }
        release_table(shared);
    }
    return true;
}
