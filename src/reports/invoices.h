// PRINT/REPRINT BILLS: invoices on the printer for every bill not yet printed or for every
// bill of a range of numbers, on plain paper with a remittance portion or on pre-printed
// continuous forms as the company's forms type says. A bill is marked printed once all of
// it has reached the printer.
#pragma once

void invoice_printing();
