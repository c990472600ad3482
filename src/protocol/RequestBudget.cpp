/*
 * Keeps one byte budget that every connection shares and one large place that only one message may
 * hold at a time. Bytes are taken and given with an atomic counter and no lock, while the large
 * place and its line of tickets sit behind a mutex. A BudgetShare holds a request's bytes, whether
 * it has the large place, and its ticket. Its reset returns all three, and reset runs from the
 * destructor and from move assignment.
 */
#include "protocol/RequestBudget.h"

#include <algorithm>
#include <new>

namespace Vorlanex {

RequestBudget& RequestBudget::shared()
{
    // Never destroyed: handlers deleted at the very end still give back.
    static RequestBudget* budget = new RequestBudget();
    return *budget;
}

bool RequestBudget::take(uint64_t bytes)
{
    uint64_t held = _held.load();
    for (;;) {
        // Comparing held against _limit - bytes avoids overflowing held + bytes, and testing bytes
        // > _limit first avoids underflow. For example, with a limit of 100, 60 held and a request
        // of 50, 60 > 50, so it is refused.
        if (held != 0 && (bytes > _limit || held > _limit - bytes))
            return false;
        // On failure, compare_exchange_weak reloads held, including spurious failures, so the loop
        // checks the fit again against the fresh value.
        if (_held.compare_exchange_weak(held, held + bytes))
            return true;
    }
}

bool RequestBudget::fits(uint64_t bytes) const
{
    const uint64_t held = _held.load();
    return held == 0 || (bytes <= _limit && held <= _limit - bytes);
}

void RequestBudget::give(uint64_t bytes)
{
    _held.fetch_sub(bytes);
}

bool RequestBudget::claimLarge(uint64_t& ticket)
{
    std::lock_guard lock(_largeMutex);
    // A share without a ticket comes after every one that has.
    if (!_large && (_line.empty() || _line.front() == ticket)) {
        if (ticket != 0)
            _line.pop_front();
        ticket = 0;
        _large = true;
        return true;
    }
    if (ticket == 0) {
        try {
            // The push comes before the increment, so a bad_alloc leaves both _lastTicket and
            // ticket unchanged.
            _line.push_back(_lastTicket + 1);
            ticket = ++_lastTicket;
        } catch (const std::bad_alloc&) {
            // It stays out of line until its next try.
        }
    }
    return false;
}

void RequestBudget::leaveLine(uint64_t ticket)
{
    std::lock_guard lock(_largeMutex);
    // A ticket no longer in line, for example one popped when it claimed, is ignored.
    auto found = std::find(_line.begin(), _line.end(), ticket);
    if (found != _line.end())
        _line.erase(found);
}

void RequestBudget::releaseLarge()
{
    std::lock_guard lock(_largeMutex);
    _large = false;
}

bool RequestBudget::largeFree() const
{
    std::lock_guard lock(_largeMutex);
    return !_large;
}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept
{
    if (this != &other) {
        // Reset comes first, so this share gives back its own bytes, large place and ticket before
        // it takes over the other's.
        reset();
        _budget = other._budget;
        _bytes = other._bytes;
        _large = other._large;
        _ticket = other._ticket;
        other._budget = nullptr;
        other._bytes = 0;
        other._large = false;
        other._ticket = 0;
    }
    return *this;
}

bool BudgetShare::grow(uint64_t bytes)
{
    if (_budget == nullptr || !_budget->take(bytes))
        return false;
    // _bytes grows only after take succeeds, so a refused grow leaves the share as it was.
    _bytes += bytes;
    return true;
}

bool BudgetShare::claimLarge()
{
    // The ticket stays in _ticket between calls, so a waiting share keeps its place in line on
    // each retry.
    if (!_large && _budget != nullptr)
        _large = _budget->claimLarge(_ticket);
    return _large;
}

void BudgetShare::leaveLine()
{
    if (_budget != nullptr && _ticket != 0)
        _budget->leaveLine(_ticket);
    _ticket = 0;
}

void BudgetShare::reset()
{
    // This must come first: a dropped share whose ticket stayed at the front would block every
    // later claim, because claimLarge requires front == ticket.
    leaveLine();
    if (_budget != nullptr) {
        if (_bytes > 0)
            _budget->give(_bytes);
        if (_large)
            _budget->releaseLarge();
    }
    _budget = nullptr;
    _bytes = 0;
    _large = false;
}

} // namespace Vorlanex
