// Copies of the books from one place to another, SQLite's file or a database on a server,
// through the two backends: the source read at one moment, the target written in one
// transaction and then compared with the source record for record.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "platform/engine.h"
#include "platform/engine/engine_backend.h"
#include "platform/engine/engine_state.h"

namespace {

// How many records RowReader asks for at a time; a block with fewer is taken as the last.
constexpr size_t COPY_BLOCK = 512;

std::string status_text(int16_t status) { return "status " + std::to_string(status); }

std::vector<Column> columns_of(const std::vector<FieldDef>& fields) {
    std::vector<Column> columns;
    for (const FieldDef& field : fields) columns.push_back(Column{field.name, column_kind(field.type)});
    return columns;
}

// Numbers are the same when their bits are, so that a NaN kept as it was counts as the same.
bool same_value(const Value& a, const Value& b) {
    const double* x = std::get_if<double>(&a);
    const double* y = std::get_if<double>(&b);
    // This also tells 0.0 from -0.0, which == would call equal.
    if (x && y) return std::memcmp(x, y, sizeof *x) == 0;
    return a == b;
}

bool same_row(const Row& a, const Row& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!same_value(a[i], b[i])) return false;
    return true;
}

// The records of a table in key order, read in blocks.
class RowReader {
public:
    // Keeps a reference only, so the table must outlive the reader.
    explicit RowReader(BackendTable& table) : table_(table) {}

    // The next record, or nullptr at the end; status says why reading stopped early.
    const Row* next(int16_t* status) {
        *status = ENGINE_OK;
        // True on the first call as well, when both are 0.
        if (at_ == block_.size()) {
            if (at_end_) return nullptr;
            *status = table_.rows(after_ ? &*after_ : nullptr, COPY_BLOCK, &block_);
            if (*status) return nullptr;
            at_ = 0;
            // Of 1000 records the second block holds 488 and ends the reading without another
            // call. Of 1024 both blocks are full, and a third, empty one is needed to find the
            // end.
            at_end_ = block_.size() < COPY_BLOCK;
            // Returns before back(), which an empty block does not allow. Later calls end at once,
            // because at_end_ is set by now.
            if (block_.empty()) return nullptr;
            after_ = row_key(block_.back());
        }
        // The pointer leads into block_ and is good only until the next call, which may fill the
        // block anew.
        return &block_[at_++];
    }

private:
    BackendTable& table_;
    std::deque<Row> block_;
    size_t at_ = 0;
    bool at_end_ = false;
    // The key of the last record fetched, as a copy, since the block it came from is overwritten.
    std::optional<std::string> after_;
};

// The table as one of the books' with its layout: its name as the schema spells it.
bool checked_table(Backend& books, const TableLayout& table, const char* side, std::string* name,
                   std::string* problem) {
    TableShape shape;
    int16_t status = books.describe(table.name, &shape);
    // A missing optional table is no failure. It is reported by an empty name, which the callers
    // must test before they use it.
    if (status == ENGINE_NO_SUCH_TABLE && table.optional) {
        name->clear();
        return true;
    }
    if (status == ENGINE_NO_SUCH_TABLE) {
        *problem = std::string("the table ") + table.name + " is missing in the " + side;
        return false;
    }
    if (status) {
        *problem = "the table " + table.name + " of the " + side + " cannot be read (" + status_text(status) + ")";
        return false;
    }
    // The shape is held against the layout in the dialect of its own side, as the two sides may be
    // different kinds of database.
    std::string difference = table_shape_problem(shape, books.dialect(), table.fields);
    if (!difference.empty()) {
        *problem = difference + " (in the " + side + ")";
        return false;
    }
    *name = shape.name;
    return true;
}

int16_t prepare(Backend& books, const std::string& name, const TableLayout& table,
                std::unique_ptr<BackendTable>* prepared) {
    // Both sides get their columns from the same layout in the same order. That is what lets a row
    // read from one be inserted into the other and be compared value by value.
    return books.prepare(name, columns_of(*table.fields), prepared);
}

// Writes the records of one table of the source into the target's, which is there and empty.
bool copy_table(Backend& from, Backend& to, const TableLayout& table, const std::string& from_name,
                const std::string& to_name, long* records, std::string* problem) {
    std::unique_ptr<BackendTable> source, target;
    int16_t status = prepare(from, from_name, table, &source);
    if (!status) status = prepare(to, to_name, table, &target);
    if (status) {
        *problem = "the table " + table.name + " cannot be prepared (" + status_text(status) + ")";
        return false;
    }
    RowReader reader(*source);
    // The loop ends both at the last record and at a failed read; the status looked at after it
    // tells which.
    while (const Row* row = reader.next(&status)) {
        if ((status = target->insert(*row))) {
            *problem = "the record \"" + row_key(*row) + "\" of " + table.name + " cannot be written (" +
                       status_text(status) + ")";
            return false;
        }
        // Counts the records inserted, and is not set back if the batch is given up later.
        ++*records;
    }
    if (status) *problem = "the table " + table.name + " of the source cannot be read (" + status_text(status) + ")";
    return status == ENGINE_OK;
}

// Every record of the target's table against the source's, in key order.
bool compare_table(Backend& from, Backend& to, const TableLayout& table, const std::string& from_name,
                   const std::string& to_name, std::string* problem) {
    std::unique_ptr<BackendTable> source, target;
    int16_t status = prepare(from, from_name, table, &source);
    if (!status) status = prepare(to, to_name, table, &target);
    if (status) {
        *problem = "the table " + table.name + " cannot be compared (" + status_text(status) + ")";
        return false;
    }
    // Both readers go in key order, so the tables are walked side by side and only one block of
    // each is in memory.
    RowReader in_source(*source), in_target(*target);
    for (;;) {
        int16_t source_status, target_status;
        const Row* a = in_source.next(&source_status);
        const Row* b = in_target.next(&target_status);
        // Looked at before the rows, because a failed read also gives nullptr and would pass for
        // the end of the table.
        if (source_status || target_status) {
            *problem = "the table " + table.name + " cannot be compared (" +
                       status_text(source_status ? source_status : target_status) + ")";
            return false;
        }
        if (!a && !b) return true;
        if (a && b && same_row(*a, *b)) continue;
        // Names the record with the lower key, which is the one the other side lacks. If the
        // source goes A, C and the target A, B, C, the second step meets C and B and names B. With
        // equal keys the values differ, and when one side has ended the record left over is named.
        const Row& differing = a && (!b || row_key(*a) <= row_key(*b)) ? *a : *b;
        *problem = "the record \"" + row_key(differing) + "\" of " + table.name + " is not the same in both";
        return false;
    }
}

// The target's table ready for the copy, empty: emptied where it is kept (replace),
// made where it is not; its name as the target's schema spells it.
bool target_table(Backend& to, const TableLayout& table, bool replace, std::string* name, std::string* problem) {
    // Without replace nothing is looked up, and the table is simply made.
    if (replace && !checked_table(to, table, "target", name, problem)) return false;
    // An empty name means that the target lacks this optional table though the source has it, so
    // it is made below like a new one.
    if (replace && !name->empty()) {
        if (to.empty_table(*name) == ENGINE_OK) return true;
        *problem = "the table " + table.name + " of the target cannot be emptied";
        return false;
    }
    *name = table.name;
    if (int16_t status = to.create_table(*name, *table.fields)) {
        *problem = "the table " + table.name + " cannot be made in the target (" + status_text(status) + ")";
        return false;
    }
    return true;
}

// The tables, their records and the books' version go into one batch, so a failure on the way
// commits none of them. The entries of from_names match those of tables by index.
bool write_copy(Backend& from, Backend& to, const std::vector<TableLayout>& tables,
                const std::vector<std::string>& from_names, bool replace, long* records, std::string* problem) {
    bool others_wrote = false;
    if (int16_t status = to.begin_batch(&others_wrote)) {
        *problem = "the target cannot be written (" + status_text(status) + ")";
        return false;
    }
    bool written = true;
    int32_t version = 0;
    for (size_t i = 0; written && i < tables.size(); ++i) {
        const TableLayout& table = tables[i];
        if (from_names[i].empty()) continue;  // an optional table the source lacks
        std::string name;
        written = target_table(to, table, replace, &name, problem);
        if (written) written = copy_table(from, to, table, from_names[i], name, records, problem);
    }
    // The version is set only if it could be read, since || stops at the first status that is not
    // 0.
    if (written && (from.books_version(&version) || to.set_books_version(version))) {
        *problem = "the books' version cannot be copied";
        written = false;
    }
    if (!written) {
        // A batch already lost is not ended again; one still open is ended without committing.
        if (!to.batch_lost()) to.end_batch(false);
        return false;
    }
    if (int16_t status = to.end_batch(true)) {
        *problem = "the copy cannot be committed (" + status_text(status) + ")";
        return false;
    }
    return true;
}

}  // namespace

// The outcome is failed until the batch is committed, differs once it is committed but not found
// equal, and copied when the comparison has passed. The caller relies on this to know whether the
// target holds a finished copy.
CopyOutcome copy_books(Backend& from, Backend& to, const std::vector<TableLayout>& tables, bool replace, long* records,
                       std::string* problem) {
    *records = 0;
    bool others_wrote = false;
    // These reads stay open until the comparison is over. Otherwise a change made by another
    // program during the copy would show up as a difference.
    if (int16_t status = from.begin_reads(&others_wrote)) {
        *problem = "the source cannot be read (" + status_text(status) + ")";
        return CopyOutcome::failed;
    }
    std::vector<std::string> from_names(tables.size()), to_names(tables.size());
    CopyOutcome outcome = CopyOutcome::failed;
    bool ready = true;
    // Every table of the source is checked before the target is written to, so a wrong layout is
    // found early.
    for (size_t i = 0; ready && i < tables.size(); ++i)
        ready = checked_table(from, tables[i], "source", &from_names[i], problem);
    if (ready && write_copy(from, to, tables, from_names, replace, records, problem)) {
        // Set before the comparison, because the copy is committed by now and a failure from here
        // on does not undo it.
        outcome = CopyOutcome::differs;
        bool compared = to.begin_reads(&others_wrote) == ENGINE_OK;
        if (!compared) *problem = "the copy cannot be read back";
        // Tables that the source lacks are passed over. The target's names are looked up again,
        // since write_copy does not hand them back.
        for (size_t i = 0; compared && i < tables.size(); ++i)
            compared = from_names[i].empty() ||
                       (checked_table(to, tables[i], "target", &to_names[i], problem) &&
                        compare_table(from, to, tables[i], from_names[i], to_names[i], problem));
        to.end_reads();
        if (compared) outcome = CopyOutcome::copied;
    }
    from.end_reads();
    return outcome;
}

namespace {

bool same_place(const BooksPlace& a, const BooksPlace& b) {
    // Connection strings are compared as text, so the same options in another order count as
    // another place. Such a copy is still stopped by open_target, which refuses a database whose
    // books can be opened.
    return a.on_server == b.on_server && (a.on_server ? a.connection == b.connection : a.file == b.file);
}

bool file_there(const std::string& path) {
    struct stat info {};
    // lstat looks at the name itself, so a link that leads nowhere counts as there, and
    // open_target will not write through it.
    return lstat(path.c_str(), &info) == 0;
}

void remove_database_file(const std::string& file) {
    // The suffixes are those of SQLite's write-ahead log, its shared memory and its rollback
    // journal, which belong to the database file and must not outlive it. Those that are not there
    // make unlink fail, which does no harm.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) unlink((file + suffix).c_str());
}

std::unique_ptr<Backend> open_source(const BooksPlace& from, std::string* problem) {
    int16_t status = ENGINE_OK;
    std::string why;
    // Looked at first, so that missing books get a message of their own.
    if (!from.on_server && !file_there(from.file)) {
        *problem = "there are no books in " + from.file;
        return nullptr;
    }
    std::unique_ptr<Backend> books = from.on_server ? open_server_books(from.connection, false, &status, &why)
                                                    : open_sqlite_books(from.file, false, &status, &why);
    const std::string named = from.on_server ? "the books on the server " + from.shown : "the books " + from.file;
    if (!books) *problem = named + " cannot be read: " + (why.empty() ? status_text(status) : why);
    return books;
}

// The target, which must hold no books yet.
std::unique_ptr<Backend> open_target(const BooksPlace& to, std::string* problem) {
    int16_t status = ENGINE_OK;
    std::string why;
    if (!to.on_server) {
        if (file_there(to.file)) {
            *problem = to.file + " holds books already";
            return nullptr;
        }
        std::unique_ptr<Backend> books = open_sqlite_books(to.file, true, &status, &why);
        if (!books) *problem = why.empty() ? to.file + ": " + status_text(status) : why;
        return books;
    }
    // Opened without making anything: if this succeeds, the books are there, and they are closed
    // again at once.
    if (open_server_books(to.connection, false, &status, &why)) {
        *problem = "the database on the server " + to.shown + " holds books already";
        return nullptr;
    }
    std::unique_ptr<Backend> books;
    // Only this status lets the books be made. After any other, such as that of a server out of
    // reach, nothing is made and the message tells the reason of the first try.
    if (status == ENGINE_NO_SUCH_TABLE) books = open_server_books(to.connection, true, &status, &why);
    if (!books)
        *problem = "the books cannot be made on the server " + to.shown + ": " +
                   (why.empty() ? status_text(status) : why);
    return books;
}

}  // namespace

bool engine_copy_books(const BooksPlace& from, const BooksPlace& to, const std::vector<TableLayout>& tables,
                       long* records, std::string* problem) {
    *records = 0;
    for (const BooksPlace* place : {&from, &to})
        if (!place->problem.empty()) {
            *problem = place->problem;
            return false;
        }
    if (same_place(from, to)) {
        *problem = "the books " + from.shown + " cannot be copied onto themselves";
        return false;
    }
    // The source is opened first, so that no empty target is made when there is nothing to copy.
    std::unique_ptr<Backend> source = open_source(from, problem);
    if (!source) return false;
    std::unique_ptr<Backend> target = open_target(to, problem);
    if (!target) return false;
    // These two are opened here directly, so the engine's waiting time has to be handed to them.
    source->set_busy_wait(busy_wait());
    target->set_busy_wait(busy_wait());
    CopyOutcome outcome = copy_books(*source, *target, tables, false, records, problem);
    // The target is closed before its file is removed.
    target.reset();
    // open_target found no file of this name, so what is removed was made by this call. A
    // committed copy that differs is kept, though the result is false.
    if (outcome == CopyOutcome::failed && !to.on_server) remove_database_file(to.file);
    return outcome == CopyOutcome::copied;
}

// Gives -1 with a reason when the place itself has a problem. The 0 for SQLite's file means that
// there is no server to ask, not that no program uses the books.
int engine_programs_on_server(const BooksPlace& place, std::string* problem) {
    if (!place.problem.empty()) {
        *problem = place.problem;
        return -1;
    }
    return place.on_server ? programs_on_server(place.connection, problem) : 0;
}
