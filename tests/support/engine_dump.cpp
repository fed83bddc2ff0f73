/*
 * Writes the books as text through the engine, so that two stores can be compared as strings. For
 * each table layout engine_dump opens the table, steps through its records and lets field_text
 * write each field by its declared type. Given two such texts, first_difference shows the first
 * pair of lines that differ.
 */
#include "engine_dump.h"

#include <charconv>
#include <vector>

#include "platform/engine.h"
#include "store/table_layouts.h"

namespace {

std::string field_text(int16_t record, int field, const FieldDef& def) {
    switch (def.type) {
    case FieldType::alpha: {
        // One byte more than the width leaves room for the terminating zero that append relies on.
        std::vector<char> text(size_t(def.width) + 1);
        engine_get_alpha(record, field, int(text.size()), text.data());
        std::string quoted = "'";
        return quoted.append(text.data()).append("'");
    }
    case FieldType::number: {
        double number = 0;
        engine_get_number(record, field, &number);
        char text[40];
        // to_chars writes no terminating zero, so its end pointer bounds the string.
        auto end = std::to_chars(text, text + sizeof text, number).ptr;
        return std::string(text, end);
    }
    case FieldType::short_int:
    case FieldType::long_int:
    case FieldType::date: break;
    }
    // The three whole-number types leave the switch to be read here, so a date shows as its day
    // number.
    int32_t integer = 0;
    engine_get_long(record, field, &integer);
    return std::to_string(integer);
}

}  // namespace

std::string engine_dump(const std::string& directory) {
    engine_init();
    std::string dump;
    for (const TableLayout& layout : table_layouts()) {
        int16_t table = -1, record = -1;
        const std::string path = directory + "/" + layout.name;
        const int16_t opened = engine_open_table(path.c_str(), &table, 0, 1, layout.fields);
        // An absent optional table leaves no trace in the dump, not even its name; any other
        // failure to open voids the whole dump.
        if (opened == ENGINE_NO_SUCH_TABLE && layout.optional) continue;
        if (opened != ENGINE_OK) return "";
        engine_open_record_buffer(table, &record);
        dump.append(layout.name).append("\n");
        for (int16_t status = engine_first_record(table); status == ENGINE_OK; status = engine_next_record(table)) {
            engine_get_record(table, record);
            for (size_t field = 0; field < layout.fields->size(); ++field) {
                if (field) dump += '|';
                // The engine counts fields from 1, the layout's vector from 0.
                dump += field_text(record, int(field + 1), (*layout.fields)[field]);
            }
            dump += '\n';
        }
        engine_close_table(table);
    }
    engine_end_reads();
    return dump;
}

std::string first_difference(const std::string& a, const std::string& b) {
    size_t start = 0;
    while (start < a.size() || start < b.size()) {
        // One offset serves both texts, because all lines before it were equal.
        size_t end_a = a.find('\n', start), end_b = b.find('\n', start);
        std::string line_a = a.substr(start, end_a - start), line_b = b.substr(start, end_b - start);
        if (line_a != line_b) return "\n  " + line_a + "\n  " + line_b;
        if (end_a == std::string::npos) break;
        start = end_a + 1;
    }
    // Comparing "x" with "x" and a line end comes here: the lines are equal, the texts are not.
    return a == b ? "" : "(their lengths differ)";
}
