#pragma once

#include <atomic>
#include <cstdint>

namespace Vorlanex {

// What the requests of all control connections together may hold in memory:
// announced or received, and not run yet. A connection whose next request
// does not fit stops being read (its client waits on a full socket) until
// requests of any connection have run and given their share back.
class RequestBudget {
public:
    // Of the order of the largest message a connection may send, so that one
    // always gets through once the others have drained.
    static constexpr uint64_t defaultLimit = 1ull << 30;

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

    uint64_t held() const { return _held.load(); }
    uint64_t limit() const { return _limit; }

private:
    const uint64_t _limit;
    std::atomic<uint64_t> _held{0};
};

// Bytes taken from a budget, given back when the share goes: the share
// travels with the request it pays for, so that every way a request can be
// dropped returns its bytes exactly once.
class BudgetShare {
public:
    BudgetShare() = default;
    BudgetShare(RequestBudget* budget, uint64_t bytes) : _budget(budget), _bytes(bytes) {}
    ~BudgetShare() { reset(); }
    BudgetShare(BudgetShare&& other) noexcept : _budget(other._budget), _bytes(other._bytes)
    {
        other._budget = nullptr;
        other._bytes = 0;
    }
    BudgetShare& operator=(BudgetShare&& other) noexcept;
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;

    void reset();
    uint64_t bytes() const { return _bytes; }

private:
    RequestBudget* _budget = nullptr;
    uint64_t _bytes = 0;
};

} // namespace Vorlanex
