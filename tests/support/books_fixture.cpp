/*
 * Gives each test its own books and takes them away afterwards, in SQLite or on a server. SetUp
 * makes the directory, starts the engine, creates the tables and moves into the directory;
 * TearDown undoes this. Records go in through a global instance that is cleared, filled and put
 * before insert_record, and come back by find_key and get. The SQL helpers bypass the engine and
 * choose their route by whether server_ is set.
 */
#include "books_fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "books_sql.h"
#include "platform/books_lock.h"
#include "platform/engine.h"
#include "server_sql.h"
#include "store/records.h"
#include "store/table_layouts.h"
#include "store/tables.h"

namespace fs = std::filesystem;

namespace {

// A slot without a case, such as SLOT_AUDIT, is ignored here and in the two switches below, so
// insert and fetch serve only the six listed.
void clear_instance(int slot) {
    switch (slot) {
    case SLOT_SERVICE: std::memset(&service_rec, 0, sizeof service_rec); break;
    case SLOT_CUSTOMER: std::memset(&customer_rec, 0, sizeof customer_rec); break;
    case SLOT_BILL_HEADER: std::memset(&bill_header_rec, 0, sizeof bill_header_rec); break;
    case SLOT_BILL_LINE: std::memset(&bill_line_rec, 0, sizeof bill_line_rec); break;
    case SLOT_RECEIPT: std::memset(&receipt_rec, 0, sizeof receipt_rec); break;
    case SLOT_COMPANY: std::memset(&company_rec, 0, sizeof company_rec); break;
    }
}

void put_instance(int slot) {
    switch (slot) {
    case SLOT_SERVICE: put_service(); break;
    case SLOT_CUSTOMER: put_customer(); break;
    case SLOT_BILL_HEADER: put_bill_header(); break;
    case SLOT_BILL_LINE: put_bill_line(); break;
    case SLOT_RECEIPT: put_receipt(); break;
    case SLOT_COMPANY: put_company(); break;
    }
}

void get_instance(int slot) {
    switch (slot) {
    case SLOT_SERVICE: get_service(); break;
    case SLOT_CUSTOMER: get_customer(); break;
    case SLOT_BILL_HEADER: get_bill_header(); break;
    case SLOT_BILL_LINE: get_bill_line(); break;
    case SLOT_RECEIPT: get_receipt(); break;
    case SLOT_COMPANY: get_company(); break;
    }
}

// Opens the slot for the duration of a helper unless the code under test holds it open.
struct SlotUse {
    // A handle of -1 means closed. Only a slot opened here is closed again, so a helper called
    // while a screen holds the table leaves that handle in place.
    explicit SlotUse(int slot) : slot(slot), opened(table_handles[slot] == -1) {
        if (opened) open_table(table_name(slot), slot, 0);
    }
    ~SlotUse() {
        if (opened) close_table(slot);
    }
    int slot;
    bool opened;
};

}  // namespace

void BooksTest::SetUp() {
    ScreenTest::SetUp();
    // Saved before anything can fail, because TearDown runs even after a failed ASSERT in SetUp
    // and goes back to this path.
    old_cwd_ = fs::current_path();
    static int serial = 0;
    // The process id separates test programs running side by side, and the serial separates the
    // tests within one. A leftover directory under a reused id is removed next.
    dir_ = fs::temp_directory_path() / ("tallyon-books-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The server has to be named in the directory before the tables are created there, or they
    // would not be made in its database.
    if (books_on_server()) {
        server_ = std::make_unique<ServerDatabase>();
        ASSERT_EQ(add_sqlite_functions(server_->connection()), "");
        name_server_in(dir_.string(), server_->connection());
    }
    ASSERT_EQ(db_start(), 1);
    for (int slot = 0; slot <= SLOT_AUDIT; ++slot)
        ASSERT_EQ(engine_create_table((dir_ / table_name(slot)).c_str(), table_fields(slot)), 0);
    // SlotUse opens tables by bare name, so the helpers work only once this is the current
    // directory.
    fs::current_path(dir_);
}

// Tables are closed before the engine stops, and the engine stops before the server database
// object goes. The old directory is restored before dir_ is deleted, so the process is not left in
// a removed one.
void BooksTest::TearDown() {
    close_all_tables();
    db_stop();
    server_.reset();
    unlock_books();  // a run of the program took the books' lock
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    ScreenTest::TearDown();
}

// Fields that fill does not set are stored as zero, not as leftovers of the last record. A failed
// ASSERT_EQ returns from insert alone: the caller runs on with the failure recorded.
void BooksTest::insert(int slot, const std::function<void()>& fill) {
    SlotUse use(slot);
    clear_instance(slot);
    fill();
    put_instance(slot);
    ASSERT_EQ(insert_record(slot), 0);
}

// The key must be spelled as stored, padding included: customer 1 is "   1".
bool BooksTest::fetch(int slot, const std::string& key) {
    SlotUse use(slot);
    if (find_key(slot, key.c_str()) != 0) return false;
    get_instance(slot);
    return true;
}

int BooksTest::count(int slot) {
    SlotUse use(slot);
    int32_t n = 0;
    engine_record_count(table_handles[slot], &n);
    return int(n);
}

void BooksTest::add_company(const char* name, int32_t next_bill) {
    insert(SLOT_COMPANY, [&] {
        std::strcpy(company_rec.code, COMPANY_CODE);
        std::snprintf(company_rec.name, sizeof company_rec.name, "%s", name);
        std::strcpy(company_rec.city, "Springfield");
        std::strcpy(company_rec.state, "IL");
        std::strcpy(company_rec.zip, "62701");
        company_rec.next_bill_number = next_bill;
    });
}

// Right-aligns the number in four places, so 2 is stored as "   2", the form that fetch needs.
void BooksTest::add_customer(int number, const char* name) {
    insert(SLOT_CUSTOMER, [&] {
        std::snprintf(customer_rec.number, sizeof customer_rec.number, "%4d", number);
        std::snprintf(customer_rec.name, sizeof customer_rec.name, "%s", name);
    });
}

// Leaves the unit empty. The taxable letter is stored as its character code.
void BooksTest::add_service(int code, const char* description, char taxable, double price) {
    insert(SLOT_SERVICE, [&] {
        std::snprintf(service_rec.code, sizeof service_rec.code, "%3d", code);
        std::snprintf(service_rec.description, sizeof service_rec.description, "%s", description);
        service_rec.taxable = int16_t(taxable);
        service_rec.price = price;
    });
}

std::string BooksTest::database() const { return engine_database_path(dir_.string()); }

void BooksTest::sql(const std::string& statements) const {
    // The engine's read transaction would hold off the server's locks of a trigger or table
    // change, which SQLite's writers do not wait for; the program ends it at every key wait.
    if (server_) engine_end_reads();
    if (server_)
        EXPECT_TRUE(sql_on_server(server_->connection(), statements));
    else
        EXPECT_TRUE(sql_on(database(), statements));
}

// Does not end the engine's reads as sql does, so statements that change the books belong there.
std::string BooksTest::query(const std::string& statement) const {
    return server_ ? query_on_server(server_->connection(), statement) : query_on(database(), statement);
}

std::string BooksTest::books() const {
    return server_ ? server_books_dump(server_->connection()) : books_dump(database());
}
