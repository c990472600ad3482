#include "protocol/KeptMappings.h"

#include <exception>

namespace Vorlanex {

bool KeptMappings::keep(MemoryMapping mapping, Clock::time_point now) noexcept
{
    if (mapping.length > _largest)
        return false;
    try {
        _kept.push_back({mapping, now});
    } catch (const std::exception&) {
        return false;
    }
    _bytes += mapping.length;
    return true;
}

MemoryMapping KeptMappings::overflow() noexcept
{
    if (_bytes <= _limit || _kept.empty())
        return {};
    return take(_kept.begin());
}

MemoryMapping KeptMappings::reuse(uint64_t wanted, uint64_t least) noexcept
{
    auto fitting = _kept.end();
    auto longest = _kept.end();
    for (auto kept = _kept.begin(); kept != _kept.end(); ++kept) {
        const uint64_t length = kept->mapping.length;
        if (length >= wanted && (fitting == _kept.end() || length < fitting->mapping.length))
            fitting = kept;
        if (length >= least && (longest == _kept.end() || length > longest->mapping.length))
            longest = kept;
    }
    if (fitting != _kept.end())
        return take(fitting);
    if (longest != _kept.end())
        return take(longest);
    return {};
}

std::optional<KeptMappings::Clock::time_point> KeptMappings::nextExpiry() const
{
    if (_kept.empty())
        return std::nullopt;
    return _kept.front().since + _idle;
}

MemoryMapping KeptMappings::expired(Clock::time_point now) noexcept
{
    if (_kept.empty() || now < _kept.front().since + _idle)
        return {};
    return take(_kept.begin());
}

std::vector<MemoryMapping> KeptMappings::takeAll() noexcept
{
    std::vector<MemoryMapping> all;
    try {
        all.reserve(_kept.size());
    } catch (const std::exception&) {
        return all;
    }
    for (const Kept& kept : _kept)
        all.push_back(kept.mapping);
    _kept.clear();
    _bytes = 0;
    return all;
}

MemoryMapping KeptMappings::take(std::vector<Kept>::iterator kept) noexcept
{
    const MemoryMapping mapping = kept->mapping;
    _kept.erase(kept);
    _bytes -= mapping.length;
    return mapping;
}

} // namespace Vorlanex
