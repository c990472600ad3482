#include "protocol/RequestBudget.h"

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
        if (held != 0 && (bytes > _limit || held > _limit - bytes))
            return false;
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

bool RequestBudget::claimLarge()
{
    bool expected = false;
    return _large.compare_exchange_strong(expected, true);
}

void RequestBudget::releaseLarge()
{
    _large = false;
}

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept
{
    if (this != &other) {
        reset();
        _budget = other._budget;
        _bytes = other._bytes;
        _large = other._large;
        other._budget = nullptr;
        other._bytes = 0;
        other._large = false;
    }
    return *this;
}

bool BudgetShare::grow(uint64_t bytes)
{
    if (_budget == nullptr || !_budget->take(bytes))
        return false;
    _bytes += bytes;
    return true;
}

bool BudgetShare::claimLarge()
{
    if (!_large && _budget != nullptr)
        _large = _budget->claimLarge();
    return _large;
}

void BudgetShare::reset()
{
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
