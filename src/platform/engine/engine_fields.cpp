// Field access on record buffers. Each field takes only values of its own column type:
// texts in TEXT fields, shorts, longs and dates in INTEGER fields, numbers in REAL ones.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

// Turns a 1-based field number into its slot in the record's buffer, so field 1 is values[0];
// numbers below 1 are refused before the cast to size_t could turn them into huge ones. The column
// kind has to match exactly. *value is set only on ENGINE_OK and points into the buffer itself, so
// the put calls change the record by writing through it.
int16_t field_value(int16_t record, int field, ColumnKind kind, Value** value) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    if (field < 1 || size_t(field) > buffer->values.size()) return ENGINE_BAD_FIELD;
    if (buffer->table->columns[size_t(field - 1)].kind != kind) return ENGINE_BAD_FIELD;
    *value = &buffer->values[size_t(field - 1)];
    return ENGINE_OK;
}

// Shorts, longs and dates are all widened to int64_t and stored alike, without a note of the width
// they came in. The range is tested only on reading: a long of 70000 is stored here, and a later
// engine_get_short of it fails.
int16_t put_integer(int16_t record, int field, int64_t number) {
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::integer, &value)) return status;
    *value = number;
    return ENGINE_OK;
}

// A blank gives 0; a stored value outside the destination's range fails and gives 0.
template <typename Integer>
int16_t integer_of(const Value& value, Integer* destination) {
    *destination = 0;
    const auto* number = std::get_if<int64_t>(&value);
    if (!number) return ENGINE_OK;
    // The test has to come before the narrowing cast: 40000 read as a short is refused here, where
    // the cast alone would wrap it to -25536.
    if (*number < std::numeric_limits<Integer>::min() || *number > std::numeric_limits<Integer>::max())
        return ENGINE_BAD_FIELD;
    *destination = Integer(*number);
    return ENGINE_OK;
}

// The destination is zeroed before the record and the field are looked up, so a caller that passes
// over a failed status finds 0 and not an old value.
template <typename Integer>
int16_t get_integer(int16_t record, int field, Integer* destination) {
    if (!destination) return ENGINE_BAD_FIELD;
    *destination = 0;
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::integer, &value)) return status;
    return integer_of(*value, destination);
}

// Needs a size of at least 1, because size - 1 is unsigned and would wrap at 0; engine_get_alpha
// and fits() test for that. A longer text is cut without an error: "ABCDEF" into a size of 4 gives
// "ABC" and the terminator. Anything but a string gives an empty text.
void text_of(const Value& value, size_t size, char* destination) {
    destination[0] = '\0';
    if (const auto* text = std::get_if<std::string>(&value)) {
        size_t length = std::min(text->size(), size - 1);
        std::memcpy(destination, text->data(), length);
        destination[length] = '\0';
    }
}

// A blank reads as 0.0, so the result does not tell it from a stored zero.
double number_of(const Value& value) {
    const auto* number = std::get_if<double>(&value);
    return number ? *number : 0.0;
}

// get_into and put_from copy as many bytes as the type has, not place.size, so the two must agree
// exactly for numbers. A text may have any size that leaves room for its terminator.
bool fits(const FieldPlace& place) {
    switch (place.type) {
    case FieldType::alpha: return place.size >= 1;
    case FieldType::short_int: return place.size == sizeof(int16_t);
    case FieldType::long_int:
    case FieldType::date: return place.size == sizeof(int32_t);
    case FieldType::number: return place.size == sizeof(double);
    }
    return false;
}

// One field into its place, blank when its column is of another kind.
void get_into(const Value& value, ColumnKind kind, const FieldPlace& place, unsigned char* at) {
    const bool readable = kind == column_kind(place.type);
    switch (place.type) {
    case FieldType::alpha: text_of(readable ? value : Value{}, place.size, reinterpret_cast<char*>(at)); return;
    case FieldType::number: {
        const double number = readable ? number_of(value) : 0.0;
        // Copied bytewise because the place lies at an arbitrary offset in the caller's structure
        // and need not be aligned for a double.
        std::memcpy(at, &number, sizeof number);
        return;
    }
    case FieldType::short_int: {
        int16_t whole = 0;
        // The status is not passed on: a value too large for a short leaves 0 in its place and the
        // rest of the record is still copied, while engine_get_short reports ENGINE_BAD_FIELD for
        // the same value.
        if (readable) integer_of(value, &whole);
        std::memcpy(at, &whole, sizeof whole);
        return;
    }
    case FieldType::long_int:
    case FieldType::date: {
        int32_t whole = 0;
        if (readable) integer_of(value, &whole);
        std::memcpy(at, &whole, sizeof whole);
        return;
    }
    }
}

// One field from its place; a text ends at its terminator or at the end of its buffer.
void put_from(const FieldPlace& place, const unsigned char* at, Value* value) {
    switch (place.type) {
    case FieldType::alpha: {
        const char* text = reinterpret_cast<const char*>(at);
        // Looks at no more than size - 1 bytes, so a buffer without a terminator is not overrun:
        // the four bytes "ABCD" in a size of 4 give "ABC".
        const size_t length = strnlen(text, place.size - 1);
        // Assigning to a string already held can reuse its storage when the same buffer is filled
        // again and again.
        if (auto* held = std::get_if<std::string>(value))
            held->assign(text, length);
        else
            *value = std::string(text, length);
        return;
    }
    case FieldType::number: {
        double number;
        std::memcpy(&number, at, sizeof number);
        *value = number;
        return;
    }
    case FieldType::short_int: {
        int16_t whole;
        std::memcpy(&whole, at, sizeof whole);
        *value = int64_t(whole);
        return;
    }
    case FieldType::long_int:
    case FieldType::date: {
        int32_t whole;
        std::memcpy(&whole, at, sizeof whole);
        *value = int64_t(whole);
        return;
    }
    }
}

}  // namespace

// Blanks the values but keeps their number, which field_value uses as its upper bound and the
// whole-record calls compare with the number of places.
int16_t engine_empty_record(int16_t record) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    for (Value& value : buffer->values) value = std::monostate{};
    return ENGINE_OK;
}

// Null is refused first, since a std::string cannot be built from it. The text is stored at its
// full length; cutting happens only on reading, to the size of the destination.
int16_t engine_put_alpha(int16_t record, int field, const char* text) {
    if (!text) return ENGINE_BAD_FIELD;
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::text, &value)) return status;
    *value = std::string(text);
    return ENGINE_OK;
}

int16_t engine_put_short(int16_t record, int field, int16_t value) { return put_integer(record, field, value); }

int16_t engine_put_long(int16_t record, int field, int32_t value) { return put_integer(record, field, value); }

int16_t engine_put_date(int16_t record, int field, int32_t value) { return put_integer(record, field, value); }

int16_t engine_put_number(int16_t record, int field, double number) {
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::real, &value)) return status;
    *value = number;
    return ENGINE_OK;
}

int16_t engine_get_alpha(int16_t record, int field, int size, char* destination) {
    if (!destination || size < 1) return ENGINE_BAD_FIELD;
    destination[0] = '\0';
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::text, &value)) return status;
    text_of(*value, size_t(size), destination);
    return ENGINE_OK;
}

int16_t engine_get_short(int16_t record, int field, int16_t* destination) {
    return get_integer(record, field, destination);
}

int16_t engine_get_long(int16_t record, int field, int32_t* destination) {
    return get_integer(record, field, destination);
}

int16_t engine_get_date(int16_t record, int field, int32_t* destination) {
    return get_integer(record, field, destination);
}

int16_t engine_get_number(int16_t record, int field, double* destination) {
    if (!destination) return ENGINE_BAD_FIELD;
    *destination = 0.0;
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::real, &value)) return status;
    *destination = number_of(*value);
    return ENGINE_OK;
}

// Copies the whole record out, places[i] belonging to column i. The number of places and the size
// of each are checked before the first byte is written. A column of another kind is no error here,
// only a blank in its place, whereas engine_put_fields refuses it.
int16_t engine_get_fields(int16_t record, const std::vector<FieldPlace>& places, void* base) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    if (!base || places.size() != buffer->values.size() || !std::all_of(places.begin(), places.end(), fits))
        return ENGINE_BAD_FIELD;
    unsigned char* structure = static_cast<unsigned char*>(base);
    for (size_t i = 0; i < places.size(); ++i)
        get_into(buffer->values[i], buffer->table->columns[i].kind, places[i], structure + places[i].offset);
    return ENGINE_OK;
}

int16_t engine_put_fields(int16_t record, const std::vector<FieldPlace>& places, const void* base) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    if (!base || places.size() != buffer->values.size() || !std::all_of(places.begin(), places.end(), fits))
        return ENGINE_BAD_FIELD;
    // The kinds are all compared before the first value is stored, so a mismatch in the last
    // column leaves the earlier ones as they were.
    for (size_t i = 0; i < places.size(); ++i)
        if (buffer->table->columns[i].kind != column_kind(places[i].type)) return ENGINE_BAD_FIELD;
    const unsigned char* structure = static_cast<const unsigned char*>(base);
    for (size_t i = 0; i < places.size(); ++i) put_from(places[i], structure + places[i].offset, &buffer->values[i]);
    return ENGINE_OK;
}
