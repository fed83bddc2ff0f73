// BILL.INI, the optional file that changes the colour scheme and the monitor type.
#pragma once

#include <cstdint>

// The COMPANY key of BILL.INI; nothing reads it, the company is always "TK_SC".
extern char configured_company_code[6];

// Reads BILL.INI from the current directory or the first PATH directory holding one.
// Silent on every fault: what cannot be read keeps its previous value.
void read_configuration();
