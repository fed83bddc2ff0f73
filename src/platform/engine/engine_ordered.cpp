// A report's read of a table in its order with each record's children, from one statement
// of the backend. The children of a record are read before it is visited, so that a key
// wait inside the visit, which ends the reads' transaction and with it the statement, leaves
// nothing half read: the read starts again after the record visited. Before the statement
// is let go the groups that follow are read on into memory; they are visited from there
// when the books are unchanged after the wait.
#include <algorithm>
#include <deque>
#include <utility>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

std::string key_parts_sql(const std::vector<KeyPart>& parts, const std::vector<Column>& columns,
                          const std::string& alias, const KeyPartSql& dialect, int16_t* status) {
    std::string joined;
    for (const KeyPart& part : parts) {
        if (part.field < 1 || size_t(part.field) > columns.size() || part.width < 1) {
            *status = ENGINE_BAD_FIELD;
            return "";
        }
        const Column& column = columns[size_t(part.field) - 1];
        const std::string name = alias + "." + quote_identifier(column.name);
        const bool is_text = column.kind == ColumnKind::text;
        if (part.form == KeyPartForm::text ? !is_text : column.kind == ColumnKind::real) {
            *status = ENGINE_BAD_FIELD;
            return "";
        }
        if (!joined.empty()) joined += " || ";
        joined += part.form == KeyPartForm::text
                      ? dialect.text(name, part.width)
                      : dialect.number(dialect.whole(name, is_text), part.width, part.form == KeyPartForm::zero_padded);
    }
    *status = ENGINE_OK;
    return joined;
}

std::string filter_sql(const OrderedRead& read, const std::vector<Column>& columns, const std::string& alias,
                       const KeyPartSql& dialect, int16_t* status) {
    *status = ENGINE_OK;
    if (read.filter_field == 0) return "";
    if (read.filter_field < 0 || size_t(read.filter_field) > columns.size() ||
        columns[size_t(read.filter_field) - 1].kind == ColumnKind::real) {
        *status = ENGINE_BAD_FIELD;
        return "";
    }
    const Column& column = columns[size_t(read.filter_field) - 1];
    return dialect.whole(alias + "." + quote_identifier(column.name), column.kind == ColumnKind::text);
}

std::vector<bool> columns_read(const std::vector<Column>& columns, const std::vector<int>& only, int16_t* status) {
    *status = ENGINE_OK;
    std::vector<bool> read(columns.size(), only.empty());
    if (!read.empty()) read[0] = true;
    for (int field : only) {
        if (field < 1 || size_t(field) > columns.size()) {
            *status = ENGINE_BAD_FIELD;
            return {};
        }
        read[size_t(field) - 1] = true;
    }
    return read;
}

std::string read_columns_sql(const std::vector<Column>& columns, const std::vector<int>& only, const std::string& alias,
                             int16_t* status) {
    const std::vector<bool> read = columns_read(columns, only, status);
    if (*status) return "";
    std::string list;
    for (size_t i = 0; i < columns.size(); ++i)
        list += (i ? ", " : "") + (read[i] ? alias + "." + quote_identifier(columns[i].name) : std::string("NULL"));
    return list;
}

namespace {

// One record and its children, with the row that follows them when it was read.
struct Group {
    Row record;
    std::string order;
    std::vector<Row> children;
};

// A backend may hand a record's children in any order (SQLite, told to order them too,
// sorts every record's few children in a temporary tree of its own).
void put_in_key_order(std::vector<Row>& children) {
    auto by_key = [](const Row& a, const Row& b) { return row_key(a) < row_key(b); };
    if (!std::is_sorted(children.begin(), children.end(), by_key)) std::sort(children.begin(), children.end(), by_key);
}

class GroupReader {
public:
    explicit GroupReader(BackendOrderedRead& sql) : sql_(sql) {}

    // ENGINE_END_OF_TABLE after the last record.
    int16_t next(Group* group) {
        bool same = false;
        if (!pending_) {
            if (int16_t status = sql_.next(&record_, &child_, &order_, nullptr, &same)) return status;
        }
        pending_ = false;
        group->record = std::move(record_);
        group->order = std::move(order_);
        group->children.clear();
        if (!child_.empty() && !std::holds_alternative<std::monostate>(child_[0]))
            group->children.push_back(std::move(child_));
        // The rows of the same record carry its columns again: only their children are read.
        for (;;) {
            int16_t status = sql_.next(&record_, &child_, &order_, &row_key(group->record), &same);
            if (status == ENGINE_END_OF_TABLE) break;
            if (status) return status;
            if (!same) {
                pending_ = true;
                break;
            }
            group->children.push_back(std::move(child_));
        }
        put_in_key_order(group->children);
        return ENGINE_OK;
    }
    void restart() { pending_ = false; }

private:
    BackendOrderedRead& sql_;
    Row record_, child_;
    std::string order_;
    bool pending_ = false;
};

// Groups read on when the statement has to be let go: visited from memory afterwards while
// nothing in the books has changed, so that a printer that keeps the report waiting does
// not make the books order the rest of the read again at every wait.
constexpr size_t GROUPS_READ_ON = 16384;

// How far the tables of a read were known when groups were read on.
struct Moment {
    uint64_t snapshot = 0, generation = 0, child_snapshot = 0, child_generation = 0;
};

// The read under way, which the end of the reads' transaction stops.
struct OrderedState {
    Database* database = nullptr;
    const Table* table = nullptr;
    BackendOrderedRead* sql = nullptr;
    GroupReader* reader = nullptr;
    bool stopped = false;
    std::vector<Row> children;
    size_t next_child = 0;
    const Table* child_table = nullptr;
    std::deque<Group> ahead;  // read on before the statement was let go
    Moment read_on_at;
    bool live = true;     // the statement runs and has not been let go
    bool resume = false;  // the statement goes on after the last group read from it
    std::string last_order, last_key;
};

OrderedState* under_way = nullptr;

Moment moment_of(const OrderedState& state) {
    Moment moment{state.table->snapshot, state.table->generation, 0, 0};
    if (state.child_table) {
        moment.child_snapshot = state.child_table->snapshot;
        moment.child_generation = state.child_table->generation;
    }
    return moment;
}

bool same_moment(const Moment& a, const Moment& b) {
    return a.snapshot == b.snapshot && a.generation == b.generation && a.child_snapshot == b.child_snapshot &&
           a.child_generation == b.child_generation;
}

// However the read ends, a visit that throws too, its statement is let go and another read
// may begin.
struct UnderWay {
    explicit UnderWay(OrderedState& state) { under_way = &state; }
    ~UnderWay() {
        under_way->sql->stop();
        under_way = nullptr;
    }
    UnderWay(const UnderWay&) = delete;
    UnderWay& operator=(const UnderWay&) = delete;
};

int16_t read_group(OrderedState& state, Group* group) {
    int16_t status = state.reader->next(group);
    if (status == ENGINE_OK) {
        state.last_order = group->order;
        state.last_key = row_key(group->record);
    }
    return status;
}

// The next group to visit: one read on, else the statement's next, which starts again
// after the last group it gave when it was let go.
int16_t next_group(OrderedState& state, Group* group) {
    if (!state.ahead.empty()) {
        *group = std::move(state.ahead.front());
        state.ahead.pop_front();
        return ENGINE_OK;
    }
    if (state.resume) {
        state.resume = false;
        state.live = true;
        state.reader->restart();
        if (int16_t status = state.sql->start(&state.last_order, &state.last_key)) return status;
    }
    if (!state.live) return ENGINE_END_OF_TABLE;
    return read_group(state, group);
}

int16_t prepare_read(const TableHandle& handle, const RecordBuffer* child, const OrderedRead& read,
                     std::unique_ptr<BackendOrderedRead>* prepared) {
    const Table& table = *handle.table;
    OrderedQuery query;
    query.table = table.name;
    query.columns = table.columns;
    query.read = &read;
    if (!read.child_prefix.empty()) {
        if (!child || child->table->database != table.database) return ENGINE_BAD_FIELD;
        query.child_table = child->table->name;
        query.child_columns = child->table->columns;
    }
    return table.database->backend->prepare_ordered(query, prepared);
}

// After a visit that let the statement go: the groups read on stay when the books are as
// they were, else the read goes on after the record visited in the books as they stand.
int16_t go_on(OrderedState& state, const std::string& visited_order, const std::string& visited_key) {
    state.stopped = false;
    if (int16_t status = begin_reads(*state.database)) return status;
    if (same_moment(state.read_on_at, moment_of(state))) return ENGINE_OK;
    state.ahead.clear();
    state.last_order = visited_order;
    state.last_key = visited_key;
    state.resume = true;
    return ENGINE_OK;
}

int16_t run_read(OrderedState& state, RecordBuffer& buffer, const std::function<bool()>& visit) {
    GroupReader reader(*state.sql);
    state.reader = &reader;
    Group group;
    if (int16_t status = state.sql->start(nullptr, nullptr)) return status;
    for (;;) {
        int16_t status = next_group(state, &group);
        if (status == ENGINE_END_OF_TABLE) return ENGINE_OK;
        if (status) return status;
        const std::string visited_key = row_key(group.record);
        std::swap(buffer.values, group.record);
        state.children = std::move(group.children);
        state.next_child = 0;
        if (!visit()) return ENGINE_OK;
        if (state.stopped && (status = go_on(state, group.order, visited_key))) return status;
    }
}

}  // namespace

int16_t engine_read_in_order(int16_t table, int16_t record, const OrderedRead& read, int16_t child_record,
                             const std::function<bool()>& visit) {
    TableHandle* handle;
    RecordBuffer* buffer;
    if (int16_t status = use_pair(table, record, &handle, &buffer)) return status;
    RecordBuffer* child = nullptr;
    if (!read.child_prefix.empty())
        if (int16_t status = use_record(child_record, &child)) return status;
    if (under_way) return ENGINE_EXISTS;
    Database& database = *handle->table->database;
    if (int16_t status = begin_reads(database)) return status;
    std::unique_ptr<BackendOrderedRead> sql;
    if (int16_t status = prepare_read(*handle, child, read, &sql)) return status;
    OrderedState state;
    state.database = &database;
    state.table = handle->table;
    state.sql = sql.get();
    state.child_table = child ? child->table : nullptr;
    UnderWay guard(state);
    return run_read(state, *buffer, visit);
}

int16_t engine_next_child(int16_t child_record) {
    RecordBuffer* child;
    if (int16_t status = use_record(child_record, &child)) return status;
    if (!under_way || child->table != under_way->child_table) return ENGINE_NO_RECORD;
    if (under_way->next_child >= under_way->children.size()) return ENGINE_END_OF_TABLE;
    std::swap(child->values, under_way->children[under_way->next_child++]);
    return ENGINE_OK;
}

void stop_ordered_read(Database& database) {
    if (!under_way || under_way->database != &database || under_way->stopped) return;
    OrderedState& state = *under_way;
    state.stopped = true;
    if (!state.live) return;  // let go before: what was read on then still stands
    state.live = false;
    state.read_on_at = moment_of(state);
    bool ended = false;
    while (state.ahead.size() < GROUPS_READ_ON) {
        Group group;
        int16_t status = read_group(state, &group);
        if (status) {
            // A failure is met again when the statement goes on.
            ended = status == ENGINE_END_OF_TABLE;
            break;
        }
        state.ahead.push_back(std::move(group));
    }
    state.resume = !ended;
    state.sql->stop();
}
