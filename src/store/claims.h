// Claims on what a screen has open for change, so that no other program on the same books
// changes it meanwhile (platform/engine.h says what a claim promises): a record, named by
// its table's slot and its key as a number (a bill, a customer, a service; the company
// record is 0), or the whole book for a run over all of it. Each claim is held by an object
// of the screen and given up when that object goes, so that every way out of the screen
// gives it up; a program that ends, however it ends, gives up all of them.
//
//   RecordClaim claim;
//   if (!claim.take_or_refuse(SLOT_CUSTOMER, number)) return;  // error 41, who has it beside
//   find_key(SLOT_CUSTOMER, key) ...                           // read as stored now
//   write_confirmed(...);
//   // leaving the scope gives the customer up
//
// A refused claim is error 41 "UNABLE TO LOCK RECORD" with who has the record written on
// the error window's message row beside it; the screen then goes back to where the clerk
// asked for it. Once a record is held, the reads that follow see it as it is stored now.
// Without books joined (a screen run inside a test) every claim is granted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RecordClaim {
public:
    RecordClaim() = default;
    ~RecordClaim();
    RecordClaim(const RecordClaim&) = delete;
    RecordClaim& operator=(const RecordClaim&) = delete;

    // Claims the record, giving up the one this claim held before when it is another: true
    // when it is held now; false when another program holds it or the whole book, who then
    // in holder(), whether the whole book in books_claimed().
    bool take(int slot, int32_t number);
    // take, and on a refusal show_refusal.
    bool take_or_refuse(int slot, int32_t number);
    void release();
    bool held() const { return held_; }
    const std::string& holder() const { return holder_; }
    bool books_claimed() const { return books_claimed_; }
    // Error 41 with the holder of the last refusal on the message row.
    void show_refusal() const;

private:
    int slot_ = -1;
    int32_t number_ = 0;
    bool held_ = false;
    bool engine_held_ = false;  // the engine holds it for this claim, and is to be told when it goes
    bool books_claimed_ = false;
    std::string holder_;
};

class BooksClaim {
public:
    BooksClaim() = default;
    ~BooksClaim();
    BooksClaim(const BooksClaim&) = delete;
    BooksClaim& operator=(const BooksClaim&) = delete;

    // The whole book, for a run over all of it: true when held; otherwise error 41 with how
    // many other clerks hold claims beside it, and the run does not start.
    bool take_or_refuse();
    // The same without a word, for what runs only when nobody else is on the books.
    bool take();
    void release();
    bool held() const { return held_; }

private:
    bool held_ = false;
    bool engine_held_ = false;
    int others_ = 0;
};

// The claims of a run that reaches records one by one (invoices, marking or clearing bill
// by bill, repeat billing customer by customer): each held until released or the run ends;
// a record claimed elsewhere is passed over and kept, to be named at the end of the run.
class RunClaims {
public:
    RunClaims() = default;
    ~RunClaims();
    RunClaims(const RunClaims&) = delete;
    RunClaims& operator=(const RunClaims&) = delete;

    // False when another program holds the record or the whole book: it is passed over.
    bool take(int slot, int32_t number);
    void release(int slot, int32_t number);
    void release_all();
    const std::vector<int32_t>& passed_over() const { return passed_over_; }
    // The records passed over, as the end of a run names them, cut to width:
    // "IN USE, PASSED OVER: 102 105"; "" when none was.
    std::string passed_over_text(int width) const;

private:
    std::map<std::pair<int, int32_t>, bool> held_;  // each record held, and whether the engine holds it
    std::vector<int32_t> passed_over_;
};
