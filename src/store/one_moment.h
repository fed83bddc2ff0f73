// The reads of a printed report see one moment of the books, from its first record to its
// last byte, however long the printer keeps it waiting and whatever other clerks write
// meanwhile: the reads share one read transaction until the report ends. A report to the
// screen does not hold one: each page after a key wait reads the books as they are then.
//
//   OneMoment moment;
//   moment.begin();   // the books as they stand now, until end() or the object goes
#pragma once

class OneMoment {
public:
    OneMoment() = default;
    ~OneMoment();
    OneMoment(const OneMoment&) = delete;
    OneMoment& operator=(const OneMoment&) = delete;

    // The reads from now on see the books as they stand at the first of them; beginning
    // again while held changes nothing.
    void begin();
    void end();
    bool held() const { return held_; }

private:
    bool held_ = false;
};
