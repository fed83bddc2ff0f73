#include "store/one_moment.h"

#include "platform/engine.h"

OneMoment::~OneMoment() { end(); }

// The reads before the moment began end first, so that the moment is the books as they
// stand now and not as the report's selections saw them.
void OneMoment::begin() {
    if (held_) return;
    engine_end_reads();
    held_ = engine_keep_reads(true) == ENGINE_OK;
}

void OneMoment::end() {
    if (!held_) return;
    engine_keep_reads(false);
    engine_end_reads();
    held_ = false;
}
