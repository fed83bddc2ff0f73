#include "app/main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/config.h"
#include "app/menus.h"
#include "app/table_failures.h"
#include "billing/totals_mend.h"
#include "platform/books_lock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/program_end.h"
#include "store/audit.h"
#include "store/books.h"
#include "store/claims.h"
#include "store/company.h"
#include "store/records.h"
#include "store/sort.h"
#include "store/tables.h"
#include "ui/books_busy.h"
#include "ui/books_server_wait.h"
#include "ui/colours.h"
#include "ui/keyboard.h"
#include "ui/messages.h"
#include "ui/screen.h"
#include "values/dates.h"

const char PRODUCT_SUBTITLE[] = "Billing & Receivables System";
const char MAKER_NOTICE[] = "Copyright (C) 1993 - Velbrook Software Inc.";

namespace {

void set_up_colours() {
    video_mode = init_screen(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    read_configuration();
    function_key_enabled[0] = true;
    if (video_mode == 7) {
        set_colour(7, 0);
        scheme = MONOCHROME_COLOURS;
    }
    scheme.C_ATTNTXT = int16_t(scheme.C_ATTNTXT + 128);
    clear_window();
}

void show_title_screen() {
    put_text_at(3, 33, "T A L L Y O N");
    put_text_at(5, 25, PRODUCT_SUBTITLE);
    put_text_at(7, 18, MAKER_NOTICE);
}

// Ends the run before anything in the books is read or written: the screen is handed
// back and the lines go to the plain console.
[[noreturn]] void leave_the_books(const std::string& lines) {
    shutdown_screen();
    console_finish();
    console_clear_output();
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    db_stop();
    end_program(0);
}

// A clause as the end of a sentence.
std::string ended(const std::string& clause) {
    return !clause.empty() && (clause.back() == '?' || clause.back() == '!') ? clause : clause + ".";
}

// Books on a server must be reached and must hold every table as the program lays it out;
// otherwise the program says which books and why in one sentence, and ends. The
// one-program lock is SQLite's, and has no meaning there; the claims are the server's.
void reach_server_books(const std::string& directory, const BooksPlace& place) {
    if (!place.problem.empty())
        leave_the_books("The books of " + directory + " cannot be opened: " + ended(place.problem) + "\n");
    std::string problem;
    if (!books_usable(directory, &problem))
        leave_the_books("The books on the server " + place.shown + " cannot be used: " + ended(problem) + "\n");
    if (join_books_claims(directory, &problem) != 0)
        leave_the_books("The books on the server " + place.shown +
                        " cannot be shared with other programs: " + ended(problem) + "\n");
}

// The books of the current directory must be writable and their database must have one
// name; the program is then one of those present on them, with the others, until it
// ends, and joins their claims. A tool that has the books to itself (the setup tool, a
// restore or a repair) keeps it out meanwhile. Without a database there is nothing to
// take, and opening the company table reports it.
void take_the_books() {
    const std::string directory = current_directory();
    const BooksPlace place = books_place(directory);
    if (place.on_server) return reach_server_books(directory, place);
    if (!books_exist(directory)) return;
    const std::string books = "The books in " + directory;
    const std::string untouched = "TALLYON ends and leaves them untouched.\n";
    std::string problem;
    if (!books_writable(directory, &problem))
        leave_the_books(books + " cannot be written: " + problem + "\n" + untouched);
    if (int names = books_file_names(directory); names > 1)
        leave_the_books(books + " cannot be used: " + books_file(directory) + " has " + std::to_string(names) +
                        " names (hard links), and SQLite would keep a log of its own for each name of one "
                        "database. Remove every other name of the file first.\n" +
                        untouched);
    switch (lock_books(directory, BooksUse::together, &problem)) {
    case BooksLock::taken: break;
    case BooksLock::in_use:
        leave_the_books(books +
                        " are taken by a TALLYON tool that needs them to itself (the setup tool, a "
                        "restore or a repair).\n" +
                        untouched);
    case BooksLock::failed:
        leave_the_books(books + " cannot be locked for this program: " + problem + "\n" + untouched);
    }
    if (join_books_claims(directory, &problem) != 0)
        leave_the_books(books + " cannot be shared with other programs: " + problem + "\n" + untouched);
}

// What books of an earlier version lack, mended once: the headers that do not hold their
// lines' totals, the audit table. Another program starting at the same moment, or at work
// with a bill open, could meet a half-mended bill, so the mends run only while this one
// has the whole book; when another program holds a claim they wait for a later start.
void bring_books_up_to_date() {
    if (!books_need_header_mend() && books_keep_audit()) return;
    BooksClaim claim;
    if (!claim.take()) return;
    mend_header_totals_once();
    if (int status = add_audit_table_once()) {
        last_table_status = int16_t(status);
        show_error(ERR_CREATE_FILE);
    }
}

void start_up() {
    take_todays_date();
    set_up_colours();
    if (!db_start()) fatal_error(ERR_FILE_SYSTEM);
    end_the_run_on_table_failures();
    books_busy_wait = {keep_trying_busy_books, end_busy_books_wait};
    books_server_wait = {keep_trying_books_server, end_books_server_wait};
    take_the_books();
    sort_remove_leftovers();
    show_title_screen();
    load_company();
    bring_books_up_to_date();
    put_text_at(24, 31, "Press Any Key ...");
    read_key();
    clear_window();
    close_table(SLOT_COMPANY);
}

void draw_desktop(bool loaded) {
    select_window(0);
    clear_at(1, 1, 0);
    put_text_at(1, 2, company_rec.name);
    if (!loaded) {
        set_colour(scheme.C_ATTNTXT, scheme.C_DSKTOP);
        put_text_at(1, 2, "## NO COMPANY SELECTED ##");
    }
    set_colour(scheme.C_DSKTEXT, scheme.C_DSKTOP);
    put_text_at(1, 65, "Today: ");
    put_text(today_text);
    goto_rc(25, 2);
    put_char(251);
    put_text("Velbrook's TALLYON System");
    put_text_at(25, 60, "Ver. S1.0 - 01/07/93");
}

}  // namespace

void billing_program() {
    start_up();
    for (;;) {
        bool loaded = company_loaded();
        draw_desktop(loaded);
        refresh_bill_counter();
        if (loaded)
            billing_main_menu();
        else
            select_company();
        if (!company_loaded()) exit_to_dos();
    }
}

void select_company() { show_error(ERR_NOT_IMPLEMENTED); }

void exit_to_dos() {
    shutdown_screen();
    console_finish();
    console_clear_output();
    std::printf("\n%54s\n", "Thank You for using TALLYON");
    std::printf("%60s\n", (std::string("Velbrook's ") + PRODUCT_SUBTITLE).c_str());
    std::fflush(stdout);
    db_stop();
    end_program(0);
}
