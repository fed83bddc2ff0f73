// Backups of the books: copies in the backups folder of the data directory named by the
// date and time they were taken, of which the newest are kept. The books tool and the
// purge make them the same way.
#pragma once

#include <string>
#include <vector>

constexpr int DEFAULT_BACKUPS_KEPT = 30;

// The folder of the dated backups of a directory ("" is the current one, whose folder is
// "backups").
std::string backups_folder(const std::string& directory);
// A backup of the directory's books into backups/tallyon-YYYY-MM-DD-HHMM.db by the
// clock, -2, -3, ... after the minute when that name is taken; the folder is made like
// the data directory when it is missing. Then the oldest dated backups beyond keep are
// removed (other files of the folder are left alone). True with the backup's path in
// file; false with the reason in problem, nothing then removed.
bool back_up_books(const std::string& directory, int keep, std::string* file, std::string* problem);
// A backup of the directory's books into a new file, never over one that is there: the
// books as one moment saw them, taken while programs go on working, with the database's
// mode and group. False with the reason in problem; a file that could not be completed
// is removed.
bool back_up_books_to(const std::string& directory, const std::string& file, std::string* problem);
// Checks a database file read-only: SQLite's integrity check, then every table of the
// books against its record layout. True when all is well; otherwise false with one plain
// line a problem.
bool check_books_file(const std::string& file, std::vector<std::string>* problems);
// The directory's books get the content of a database file that check_books_file passed,
// in one transaction, keeping their own file and mode (a directory without books gets
// new ones, its owner's alone). The caller holds the programs' lock. False with the
// reason in problem; the books are then as they were unless the copy was made and the
// integrity check after it failed.
bool restore_books(const std::string& directory, const std::string& file, std::string* problem);
