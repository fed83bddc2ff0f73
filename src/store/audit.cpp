#include "store/audit.h"

#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/program_identity.h"
#include "store/books.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"
#include "values/texts.h"

namespace {

// Lines written by this program so far: with the time and the process, the entry key of
// each line is one that no other line has, and the keys run in the order written.
long lines_written = 0;

std::string now_text() {
    const ClockReading now = clock_now();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    return text;
}

void fill_line(int slot, const char* key, const std::string& action) {
    AuditRec& line = audit_rec;
    std::memset(&line, 0, sizeof line);
    const std::string time = now_text();
    std::snprintf(line.entry, sizeof line.entry, "%s %07ld %06ld", time.c_str(), program_process_id(),
                  ++lines_written % 1000000);
    copy_text(line.time, sizeof line.time, time.c_str());
    copy_text(line.user, sizeof line.user, program_user().c_str());
    copy_text(line.terminal, sizeof line.terminal, program_terminal().c_str());
    copy_text(line.table_name, sizeof line.table_name, table_name(slot));
    copy_text(line.record_key, sizeof line.record_key, key);
    copy_text(line.action, sizeof line.action, action.c_str());
}

}  // namespace

int audit_change(int slot, const char* key, const std::string& action) {
    if (table_handles[SLOT_AUDIT] == -1) {
        int status = open_table_if_there(AUDIT_TABLE, SLOT_AUDIT);
        if (status == ENGINE_NO_SUCH_TABLE) return 0;
        if (status != 0) return status;
    }
    fill_line(slot, key, action);
    put_audit();
    return insert_record(SLOT_AUDIT);
}

void close_audit() { close_table(SLOT_AUDIT); }

bool books_keep_audit() {
    if (table_handles[SLOT_AUDIT] != -1) return true;
    if (open_table_if_there(AUDIT_TABLE, SLOT_AUDIT) != 0) return false;
    close_audit();
    return true;
}

// Never where there are no books: the program makes none.
int add_audit_table_once() {
    if (books_keep_audit()) return 0;
    std::string problem;
    if (int status = reach_books(data_directory, &problem)) return status;
    return engine_create_table((std::string(data_directory) + AUDIT_TABLE).c_str(), table_fields(SLOT_AUDIT));
}
