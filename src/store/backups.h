// Backups of the books: copies in the backups folder of the data directory named by the
// date and time they were taken, of which the newest are kept. The books tool and the
// purge make them the same way.
#pragma once

#include <string>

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
