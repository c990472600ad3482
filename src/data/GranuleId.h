/*
 * Names a granule by a 32-bit source and a 64-bit granule number, ordered source first and printed
 * by fmt as "source/granule", e.g. 3/42.
 */
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>

namespace Vorlanex {

// A granule within the source that serves it.
struct GranuleId {
    uint32_t sourceId = 0;
    uint64_t granuleId = 0;

    GranuleId() = default;
    GranuleId(uint32_t source, uint64_t granule) : sourceId(source), granuleId(granule) {}

    auto operator<=>(const GranuleId&) const = default;
};

} // namespace Vorlanex

template <>
struct fmt::formatter<Vorlanex::GranuleId> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Vorlanex::GranuleId& id, Context& context) const
    {
        // Format specs are parsed by the inherited string_view formatter but are not applied here.
        return fmt::format_to(context.out(), "{}/{}", id.sourceId, id.granuleId);
    }
};
