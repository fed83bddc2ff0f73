// Field access on record buffers. Each field takes only values of its own column type:
// texts in TEXT fields, shorts, longs and dates in INTEGER fields, numbers in REAL ones.
#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/engine.h"
#include "platform/engine/engine_state.h"

namespace {

int16_t field_value(int16_t record, int field, ColumnKind kind, Value** value) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    if (field < 1 || size_t(field) > buffer->values.size()) return ENGINE_BAD_FIELD;
    if (buffer->table->columns[size_t(field - 1)].kind != kind) return ENGINE_BAD_FIELD;
    *value = &buffer->values[size_t(field - 1)];
    return ENGINE_OK;
}

int16_t put_integer(int16_t record, int field, int64_t number) {
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::integer, &value)) return status;
    *value = number;
    return ENGINE_OK;
}

// A blank gives 0; a stored value outside the destination's range fails and gives 0.
template <typename Integer>
int16_t get_integer(int16_t record, int field, Integer* destination) {
    if (!destination) return ENGINE_BAD_FIELD;
    *destination = 0;
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::integer, &value)) return status;
    const auto* number = std::get_if<int64_t>(value);
    if (!number) return ENGINE_OK;
    if (*number < std::numeric_limits<Integer>::min() || *number > std::numeric_limits<Integer>::max())
        return ENGINE_BAD_FIELD;
    *destination = Integer(*number);
    return ENGINE_OK;
}

}  // namespace

int16_t engine_empty_record(int16_t record) {
    RecordBuffer* buffer;
    if (int16_t status = use_record(record, &buffer)) return status;
    for (Value& value : buffer->values) value = std::monostate{};
    return ENGINE_OK;
}

int16_t engine_put_alpha(int16_t record, int field, const char* text) {
    if (!text) return ENGINE_BAD_FIELD;
    Value* value;
    if (int16_t status = field_value(record, field, ColumnKind::text, &value)) return status;
    *value = std::string(text);
    return ENGINE_OK;
}

int16_t engine_put_short(int16_t record, int field, int16_t value) {
    return put_integer(record, field, value);
}

int16_t engine_put_long(int16_t record, int field, int32_t value) {
    return put_integer(record, field, value);
}

int16_t engine_put_date(int16_t record, int field, int32_t value) {
    return put_integer(record, field, value);
}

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
    if (const auto* text = std::get_if<std::string>(value)) {
        size_t length = std::min(text->size(), size_t(size - 1));
        std::memcpy(destination, text->data(), length);
        destination[length] = '\0';
    }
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
    if (const auto* number = std::get_if<double>(value)) *destination = *number;
    return ENGINE_OK;
}
