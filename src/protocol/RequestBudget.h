#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace Vorlanex {

// What the requests of all control connections together hold in memory: each
// message as its bytes arrive (the buffer it has grown to), until it has run.
// A connection whose next bytes do not fit stops being read (its client waits
// on a full socket) until requests of any connection have run and given their
// share back.
//
// Besides, one message at a time may be larger than its connection may hold
// (the large place), so that two such messages never wait for each other
// halfway through. The messages that wait for it take it in the order they
// came to wait: one that comes later, even while the place is free, never
// takes it before them.
class RequestBudget {
public:
    // Room for what every connection may hold of its own (20 x 32 MiB) and for
    // one message of the largest size (1 GiB), so that in the program nothing
    // ever waits for the shared budget: a connection waits for its own share,
    // a large message for the large place.
    static constexpr uint64_t defaultLimit = (1ull << 30) + (640ull << 20) + (1ull << 20);

    explicit RequestBudget(uint64_t limit = defaultLimit) : _limit(limit) {}
    RequestBudget(const RequestBudget&) = delete;
    RequestBudget& operator=(const RequestBudget&) = delete;

    // The budget every connection of the program shares.
    static RequestBudget& shared();

    // Takes bytes when they fit, or when nothing is held at all: a request
    // larger than the budget still goes through alone.
    bool take(uint64_t bytes);
    bool fits(uint64_t bytes) const;
    void give(uint64_t bytes);

    // The large place, for the holder of ticket (0: none yet). Taken when it
    // is free and no earlier ticket waits; otherwise false, and a share
    // without a ticket gets one, at the end of the line.
    bool claimLarge(uint64_t& ticket);
    // The ticket's holder no longer waits.
    void leaveLine(uint64_t ticket);
    void releaseLarge();
    // Whether no message has the large place now (others may wait for it).
    bool largeFree() const;

    uint64_t held() const { return _held.load(); }
    uint64_t limit() const { return _limit; }

private:
    const uint64_t _limit;
    std::atomic<uint64_t> _held{0};
    mutable std::mutex _largeMutex;
    bool _large = false;
    std::deque<uint64_t> _line; // tickets waiting, oldest first
    uint64_t _lastTicket = 0;
};

// Bytes taken from a budget, given back when the share goes: the share
// travels with the request it pays for, so that every way a request can be
// dropped returns its bytes (and the large place, when it has it) exactly
// once.
class BudgetShare {
public:
    BudgetShare() = default;
    BudgetShare(RequestBudget* budget, uint64_t bytes) : _budget(budget), _bytes(bytes) {}
    ~BudgetShare() { reset(); }
    BudgetShare(BudgetShare&& other) noexcept
        : _budget(other._budget), _bytes(other._bytes), _large(other._large), _ticket(other._ticket)
    {
        other._budget = nullptr;
        other._bytes = 0;
        other._large = false;
        other._ticket = 0;
    }
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    // Takes bytes more from the budget; false, taking nothing, when they do
    // not fit.
    bool grow(uint64_t bytes);
    // Takes the budget's large place for this share; true when it has it.
    // Otherwise the share waits in line for it from then on.
    bool claimLarge();
    // The share waits for the large place no more.
    void leaveLine();
    void reset();

    uint64_t bytes() const { return _bytes; }
    bool large() const { return _large; }

private:
    RequestBudget* _budget = nullptr;
    uint64_t _bytes = 0;
    bool _large = false;
    uint64_t _ticket = 0; // its place in the large place's line
};

} // namespace Vorlanex
