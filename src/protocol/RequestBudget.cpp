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

BudgetShare& BudgetShare::operator=(BudgetShare&& other) noexcept
{
    if (this != &other) {
        reset();
        _budget = other._budget;
        _bytes = other._bytes;
        other._budget = nullptr;
        other._bytes = 0;
    }
    return *this;
}

void BudgetShare::reset()
{
    if (_budget != nullptr && _bytes > 0)
        _budget->give(_bytes);
    _budget = nullptr;
    _bytes = 0;
}

} // namespace Vorlanex
