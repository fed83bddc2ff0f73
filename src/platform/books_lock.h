// One program at a time on the books of a data directory. The lock is an exclusive flock
// on the directory that holds the database file itself, reached through the file's
// resolved path: a program that comes to the books through a symbolic link to their
// directory or to the file meets the same lock, and there is no lock file that could be
// removed while a program runs. The database file is never opened for it, since closing
// any descriptor of that file drops the locks SQLite holds on it. Readers that do not
// take the lock, such as the sqlite3 shell or a backup, are not held up; the lock of a
// program that died goes with it.
#pragma once

#include <string>

enum class BooksLock { taken, in_use, failed };

// Takes the lock of the books of a directory ("" is the current one) for the rest of the
// run: in_use when another program holds it, failed (with the path and the reason in
// problem) when the directory cannot be resolved or opened. Without a database yet, as
// while the setup tool makes one, the lock is the directory's own. Taking the lock this
// run already holds changes nothing; taking another directory's gives the first one up.
BooksLock lock_books(const std::string& directory, std::string* problem);
// Gives the lock up; for runs of the program inside a test.
void unlock_books();
