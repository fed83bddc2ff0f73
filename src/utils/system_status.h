// The system status display: the size of the books, the bills' dates and numbers, the
// next bill number and the invoice form type. It changes nothing.
#pragma once

// The utilities menu's action.
void system_status();
