// A repeat bill: one complete bill of a single line for a customer's repeat service,
// numbered as every new bill is. No screen code: repeat billing and the setup tool can
// share it.
#pragma once

#include "store/claims.h"

#include <cstdint>

// Whether the customer in memory has a repeat service: a code that reads as a number
// other than 0 and names a service on file, which is then in the service record.
bool find_repeat_service();
// Writes the repeat bill of the customer in memory for the repeat service in memory,
// dated date: the header with its totals stored and its balance equal to its amount, its
// line 0, and the company's next bill number advanced. Amounts are not rounded. 0,
// ERR_BILL_NUMBER_RANGE when no number is free, ERR_WRITE_BILL_HEADER, ERR_WRITE_BILL_LINE
// or ERR_UPDATE_COMPANY. The tables of bill entry must be open. It opens no transaction:
// the caller writes the bill's records, or a whole run of bills, in one. The bill's audit
// line goes with them. Given a claim, the number is claimed there as bill entry claims
// one, so that no number another program offers is taken; without one (a run that has the
// whole book) it is not.
int make_repeat_bill(int32_t date, RecordClaim* offered = nullptr);
