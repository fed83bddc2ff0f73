// The programs present on the books of a data directory. Every TALLYON program holds the
// lock shared for its whole run, so that any number of them work on the books together
// (the engine's claims keep them from changing the same record); a tool that needs the
// books to itself, the setup tool making them, a restore replacing them or a repair
// mending them, holds it alone, and is refused while any program is there, as a program
// is refused while such a tool runs.
//
// The lock is a flock on the directory that holds the database file itself, reached
// through the file's resolved path: a program that comes to the books through a symbolic
// link to their directory or to the file meets the same lock, and there is no lock file
// that could be removed while a program runs. The database file is never opened for it,
// since closing any descriptor of that file drops the locks SQLite holds on it. Readers
// that do not take the lock, such as the sqlite3 shell or a backup, are not held up; the
// lock of a program that died goes with it.
#pragma once

#include <string>

enum class BooksLock { taken, in_use, failed };
enum class BooksUse { together, alone };

// Takes the lock of the books of a directory ("" is the current one) for the rest of the
// run, shared with other programs or alone: in_use when another holder keeps it from
// this one, failed (with the path and the reason in problem) when the directory cannot
// be resolved or opened. Without a database yet, as while the setup tool makes one, the
// lock is the directory's own. Taking the lock this run already holds, in the same use,
// changes nothing; taking another directory's, or the same in the other use, gives the
// first one up.
BooksLock lock_books(const std::string& directory, BooksUse use, std::string* problem);
// Gives the lock up; for runs of the program inside a test.
void unlock_books();
