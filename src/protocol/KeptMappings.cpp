/*
 * Keeps freed mappings in a vector ordered oldest first, with a byte total that keep adds to and
 * every take, cut or clear subtracts from. keep appends, while overflow and expired hand out the
 * front entry. reuse uses fitting to pick the shortest entry at least wanted long and at most
 * twice it, then hands it out whole or cuts wanted bytes from its front.
 */
#include "protocol/KeptMappings.h"

#include <cstddef>
#include <cstdint>
#include <exception>

namespace Vorlanex {

bool KeptMappings::keep(MemoryMapping mapping, Clock::time_point now) noexcept
{
    // A mapping of exactly _largest is kept; only longer ones are refused.
    if (mapping.length > _largest)
        return false;
    try {
        _kept.push_back({mapping, now});
    } catch (const std::exception&) {
        return false;
    }
    // Counted only after push_back succeeds, so a failed note leaves _bytes unchanged.
    _bytes += mapping.length;
    return true;
}

MemoryMapping KeptMappings::overflow() noexcept
{
    // One per call, so callers loop until a null address comes back.
    if (_bytes <= _limit || _kept.empty())
        return {};
    return take(_kept.begin());
}

bool KeptMappings::holds(uint64_t wanted) const noexcept
{
    return fitting(wanted) < _kept.size();
}

MemoryMapping KeptMappings::reuse(uint64_t wanted) noexcept
{
    const size_t at = fitting(wanted);
    if (at == _kept.size())
        return {};
    MemoryMapping& kept = _kept[at].mapping;
    if (kept.length == wanted)
        return take(_kept.begin() + static_cast<std::ptrdiff_t>(at));
    // The message's pages from the front; the rest, faulted in as well,
    // keeps its place in the line, as idle as it was.
    const MemoryMapping cut{kept.address, wanted};
    // The remainder keeps its place and its since, so a cut does not restart its idle time.
    kept.address = static_cast<uint8_t*>(kept.address) + wanted;
    kept.length -= wanted;
    _bytes -= wanted;
    return cut;
}

std::optional<KeptMappings::Clock::time_point> KeptMappings::nextExpiry() const
{
    if (_kept.empty())
        return std::nullopt;
    // The front holds the earliest since, because keep appends.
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
        // Reserving first means a failed allocation takes nothing and leaves every mapping kept,
        // and the push_backs below cannot throw.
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

size_t KeptMappings::fitting(uint64_t wanted) const noexcept
{
    size_t shortest = _kept.size();
    for (size_t at = 0; at < _kept.size(); ++at) {
        const uint64_t length = _kept[at].mapping.length;
        // The strict < lets the older entry win a tie.
        if (length >= wanted && (shortest == _kept.size() || length < _kept[shortest].mapping.length))
            shortest = at;
    }
    // With 4 KiB pages and wanted 16 KiB, a 40 KiB shortest has 24 KiB spare, which is more than
    // 16 KiB, so none is used; a 32 KiB one is used. Because length >= wanted, the subtraction
    // cannot wrap.
    if (shortest == _kept.size() || wanted == 0 || _kept[shortest].mapping.length - wanted > wanted)
        return _kept.size();
    return shortest;
}

MemoryMapping KeptMappings::take(std::vector<Kept>::iterator kept) noexcept
{
    const MemoryMapping mapping = kept->mapping;
    // erase shifts the later entries forward, which keeps them oldest first.
    _kept.erase(kept);
    _bytes -= mapping.length;
    return mapping;
}

} // namespace Vorlanex
