// The books of a data directory: where they are kept (SQLite's tallyon.db in the
// directory, or a database on a PostgreSQL server that the directory or TALLYON_BOOKS
// names), whether they are there and can be written and used, and how many names the
// database file has. "" is the current directory. The program checks them at start-up,
// the tools before they work on a directory.
#pragma once

#include <string>

#include "platform/engine.h"

// Where the directory's books are kept, as platform/engine.h's BooksPlace says it: on a
// server or not, the connection string, the books as messages name them (never with a
// password), and why the connection string cannot be used.
BooksPlace books_place(const std::string& directory);
// The file of a directory that names the server of its books: directory + "/tallyon.books".
std::string books_server_file(const std::string& directory);
// Writes a connection string into the directory's tallyon.books, a new file readable and
// writable by its owner alone; false with the file and the reason in problem.
bool name_books_server(const std::string& directory, const std::string& connection, std::string* problem);
// Where the books of every directory are kept for the rest of the run, whatever
// TALLYON_BOOKS and tallyon.books say: the server of a connection string, or with "" the
// tallyon.db of each directory. For the setup tool, which is told where to make them.
void place_books(const std::string& connection);
// For the setup tool, which holds the books alone while it makes them in one transaction:
// that transaction's pages are written once, not first into SQLite's log.
void make_new_books_alone();
// Why a connection string cannot be used, as books_place would say it (from names where
// it was found); empty when it can.
std::string books_connection_problem(const std::string& connection, const std::string& from);
// The place of books on a server named by a connection string itself, as books_place
// gives that of a directory (from says where the string was given, for its problem).
BooksPlace books_server_place(const std::string& connection, const std::string& from);
// The file whose mode and group the copies made of a directory's books take (backups,
// exports, printed files).
std::string books_model(const std::string& directory);
// The name the connections to a server give unless their connection string names one, so
// that a tool is not taken for a program.
void name_the_connections(const std::string& name);
// How many programs are connected to books on a server; -1 with the reason in problem.
int programs_on_books_server(const BooksPlace& place, std::string* problem);
// Copies the books from one place to another, SQLite's or a server's, at one moment of
// the source and in one transaction of the target, and compares them record for record
// afterwards; records counts the records copied. False with the reason in problem.
bool copy_books(const BooksPlace& from, const BooksPlace& to, long* records, std::string* problem);
// Reaches the directory's books: ENGINE_OK when they are there, ENGINE_NO_SUCH_TABLE when
// there are none yet, another status when they cannot be reached, with why as a clause in
// problem (the server's refusal of the connection, a missing database).
int reach_books(const std::string& directory, std::string* problem);
// Reaches the directory's books and checks that every table is there as the program lays
// it out: true, or false with the cause as a clause in problem.
bool books_usable(const std::string& directory, std::string* problem);

// The database file of the directory's books in SQLite: directory + "/tallyon.db".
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
// Joins the programs that work on the directory's books for the rest of the run, so that
// the records each one has open for change are claimed: 0, or the
// engine's status with the file and the reason in problem.
int join_books_claims(const std::string& directory, std::string* problem);
