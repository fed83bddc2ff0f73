// The books of a data directory as one database file: where it is, whether it is there
// and can be written, and how many names it has. "" is the current directory. The
// program checks them at start-up, the tools before they work on a directory.
#pragma once

#include <string>

// The database file of a directory's books: directory + "/tallyon.db".
std::string books_file(const std::string& directory);
// True when the directory's database file exists.
bool books_exist(const std::string& directory);
// False, with the file and the reason in problem, when the books cannot be written: the
// database file, its -wal and -shm files where they exist, and the directory, where
// SQLite makes them. True when there are no books.
bool books_writable(const std::string& directory, std::string* problem);
// How many names (hard links) the database file has, through any symbolic link to it; 0
// when there is none. SQLite names its log after the name a database is opened by, so a
// file with two names could get two logs.
int books_file_names(const std::string& directory);
