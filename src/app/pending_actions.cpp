/*
 * Gives three menu actions one shared error message, after which the menu carries on.
 */
#include "app/pending_actions.h"

#include "ui/messages.h"

namespace {
void not_implemented() { show_error(ERR_NOT_IMPLEMENTED); }
}  // namespace

void statements() { not_implemented(); }
void aging_report() { not_implemented(); }
void customer_review() { not_implemented(); }
