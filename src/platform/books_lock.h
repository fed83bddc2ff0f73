// One program at a time on the books of a data directory. The lock is an exclusive flock
// on tallyon.lock beside the database, a file SQLite never touches (its own locks on the
// database go whenever it closes a descriptor of that file). Readers that do not take it,
// such as the sqlite3 shell or a backup, are not held up; the lock of a program that
// died goes with it.
#pragma once

#include <string>

enum class BooksLock { taken, in_use, failed };

// The lock file of a directory ("" is the current one).
std::string books_lock_path(const std::string& directory);
// Takes the lock for the rest of the run: in_use when another program holds it, failed
// (with the file and the reason in problem) when the lock file cannot be made or opened.
// A lock file that is missing is made with the database's mode (the owner's alone when
// there is no database yet). Taking the lock this run already holds changes nothing;
// taking another directory's gives the first one up.
BooksLock lock_books(const std::string& directory, std::string* problem);
// Gives the lock up; for runs of the program inside a test.
void unlock_books();
