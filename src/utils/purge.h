// The bill purge: a range of bills deleted for good, each with its lines and receipts.
#pragma once

// The utilities menu's action. The whole range is deleted in one transaction: a failure
// or a crash part way leaves every bill of the range in place.
void purge_old_bills();

// Deletes the bill of this key (a bill_number text): its header, then its lines and its
// receipts from sequence 0 up to the first missing one, the lines and receipts whether
// or not the header is there. 1 when the header was deleted, 0 when there was none, -1
// when a record could not be deleted; error then names which kind of record it was
// (ERR_DELETE_BILL_HEADER, ERR_DELETE_BILL_LINE or ERR_DELETE_RECEIPT). It opens no
// transaction: the caller's run holds the bill's records together. The three bill
// tables must be open.
int delete_bill(const char* key, int* error = nullptr);
