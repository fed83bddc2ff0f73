// The printer port on the destination TALLYON_PRINTER names, as printer.h describes it:
// the backend of the printer functions unless another is installed.
#pragma once

#include "platform/printer.h"

PrinterBackend& printer_port();
