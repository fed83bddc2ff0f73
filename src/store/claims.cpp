/*
 * Wraps the engine's claims on records and on the whole book in objects that give them up when
 * destroyed. Each take sorts the engine's status through outcome_of and, when the engine holds the
 * claim, ends the current reads so that the caller then reads what is stored now. Whether the
 * engine holds a claim is kept apart from whether the caller may go on, because only an engine
 * claim has to be released there.
 */
#include "store/claims.h"

#include <algorithm>

#include "platform/engine.h"
#include "ui/messages.h"

namespace {

// held is a claim the engine keeps and must be told to release; granted lets the caller go on with
// nothing to release; refused stops it.
enum class Outcome { held, granted, refused };

// Books not joined, or a number no record can carry, leave nothing to claim; a claim the
// system cannot keep for another reason is refused, so that nothing changes unclaimed.
Outcome outcome_of(int16_t status) {
    switch (status) {
    case ENGINE_OK: return Outcome::held;
    case ENGINE_NOT_READY:
    case ENGINE_BAD_FIELD: return Outcome::granted;
    default: return Outcome::refused;
    }
}

// A record or the whole book just claimed is read as it stands now, not as the reads of
// the moment before the claim saw it.
void read_afresh() { engine_end_reads(); }

std::string held_by(const std::string& holder, bool whole_book) {
    const std::string who = holder.empty() ? "ANOTHER CLERK" : holder;
    return (whole_book ? "- WHOLE BOOK IN USE BY " : "- IN USE BY ") + who;
}

std::string other_clerks(int others) {
    // A refusal can leave the count at the 0 it was set to before the call, so the message names
    // at least one clerk.
    if (others < 1) others = 1;
    return "- " + std::to_string(others) + (others == 1 ? " OTHER CLERK AT WORK" : " OTHER CLERKS AT WORK");
}

}  // namespace

RecordClaim::~RecordClaim() { release(); }

bool RecordClaim::take(int slot, int32_t number) {
    // Taking the same record again keeps the claim without asking the engine. Another record gives
    // up the old claim first, so after a refusal neither is held.
    if (held_ && slot == slot_ && number == number_) return true;
    release();
    holder_.clear();
    books_claimed_ = false;
    std::string holder;
    const int16_t status = engine_claim_record(slot, number, &holder);
    switch (outcome_of(status)) {
    case Outcome::held:
        engine_held_ = true;
        read_afresh();
        break;
    case Outcome::granted: break;
    case Outcome::refused:
        holder_ = holder;
        books_claimed_ = status == ENGINE_BOOKS_CLAIMED;
        return false;
    }
    held_ = true;
    slot_ = slot;
    number_ = number;
    return true;
}

bool RecordClaim::take_or_refuse(int slot, int32_t number) {
    if (take(slot, number)) return true;
    show_refusal();
    return false;
}

void RecordClaim::release() {
    // Works from the slot and number of the last claim held, so take must call this before it
    // overwrites them. With both flags cleared, a second call, such as the destructor's, does
    // nothing.
    if (engine_held_) engine_release_record(slot_, number_);
    held_ = engine_held_ = false;
}

void RecordClaim::show_refusal() const { show_error_beside(ERR_LOCK_RECORD, held_by(holder_, books_claimed_)); }

BooksClaim::~BooksClaim() { release(); }

bool BooksClaim::take() {
    if (held_) return true;
    others_ = 0;
    switch (outcome_of(engine_claim_books(&others_))) {
    case Outcome::held:
        engine_held_ = true;
        read_afresh();
        break;
    case Outcome::granted: break;
    case Outcome::refused: return false;
    }
    held_ = true;
    return true;
}

bool BooksClaim::take_or_refuse() {
    if (take()) return true;
    show_error_beside(ERR_LOCK_RECORD, other_clerks(others_));
    return false;
}

void BooksClaim::release() {
    if (engine_held_) engine_release_books();
    held_ = engine_held_ = false;
}

RunClaims::~RunClaims() { release_all(); }

bool RunClaims::take(int slot, int32_t number) {
    const std::pair<int, int32_t> record{slot, number};
    if (held_.count(record)) return true;
    switch (outcome_of(engine_claim_record(slot, number, nullptr))) {
    case Outcome::held:
        held_[record] = true;
        read_afresh();
        return true;
    case Outcome::granted: held_[record] = false; return true;
    case Outcome::refused: break;
    }
    // Compared by number alone, so a record tried again is named once at the end of the run.
    if (std::find(passed_over_.begin(), passed_over_.end(), number) == passed_over_.end())
        passed_over_.push_back(number);
    return false;
}

void RunClaims::release(int slot, int32_t number) {
    auto held = held_.find({slot, number});
    if (held == held_.end()) return;
    if (held->second) engine_release_record(slot, number);
    held_.erase(held);
}

// The numbers passed over are kept, so passed_over_text still works after the claims are gone.
void RunClaims::release_all() {
    for (const auto& [record, in_engine] : held_)
        if (in_engine) engine_release_record(record.first, record.second);
    held_.clear();
}

std::string RunClaims::passed_over_text(int width) const {
    if (passed_over_.empty()) return "";
    const std::string more = " ...";
    std::string text = "IN USE, PASSED OVER:";
    for (size_t i = 0; i < passed_over_.size(); ++i) {
        std::string number(1, ' ');
        number += std::to_string(passed_over_[i]);
        const bool last = i + 1 == passed_over_.size();
        // Room for " ..." is reserved until the last number. For 102, 105 and 110 in a width of
        // 30, 102 fits (20 + 4 + 4 = 28) but 105 does not (24 + 4 + 4 = 32), giving "IN USE,
        // PASSED OVER: 102 ...".
        if (int(text.size() + number.size() + (last ? 0 : more.size())) > width) return text + more;
        text += number;
    }
    return text;
}
