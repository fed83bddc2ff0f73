// PRINT/REPRINT BILLS: invoices on the printer for every bill not yet printed or for every
// bill of a range of numbers, on plain paper with a remittance portion or on pre-printed
// continuous forms as the company's forms type says. A bill is marked printed once its
// whole invoice has reached the printer: written to a file or device (a file synced to
// disk first), or taken by a command that then ended with status 0, the bills of a
// command's run being marked together. The count of the completion message is the count
// of bills that reached the printer.
#pragma once

void invoice_printing();
