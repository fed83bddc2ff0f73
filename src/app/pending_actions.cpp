#include "app/pending_actions.h"

#include "ui/messages.h"

namespace {
void not_implemented() { show_error(ERR_NOT_IMPLEMENTED); }
}  // namespace

void invoice_printing() { not_implemented(); }
void statements() { not_implemented(); }
void aging_report() { not_implemented(); }
void period_billing_report() { not_implemented(); }
void customer_review() { not_implemented(); }
void income_distribution_report() { not_implemented(); }
void receipt_activity_report() { not_implemented(); }
void credit_allocation_report() { not_implemented(); }
void tax_billed_report() { not_implemented(); }
