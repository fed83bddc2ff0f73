// Which customers a month's repeat billing has already reached, read from the books
// themselves: a customer counts as billed for a month when one of its bills dated in that
// month holds a line of its repeat service as it stands now. No screen code.
#pragma once

#include <cstdint>
#include <map>
#include <string>

struct EarlierRepeatBill {
    int32_t bill_number;
    int32_t bill_date;
};

// The customers with a repeat service (find_repeat_service) that have such a bill in the
// month of date, keyed by customer number as stored, each with its latest such bill. The
// customer, service, bill header and bill line tables must be open; their record
// instances are overwritten.
std::map<std::string, EarlierRepeatBill> repeat_bills_of_month(int32_t date);
