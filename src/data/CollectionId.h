/*
 * Names a collection by its source and its number within that source, ordered source first and
 * printed by fmt as "source/collection", so source 2, collection 17 prints 2/17.
 */
#pragma once

#include <fmt/format.h>

#include <compare>
#include <cstdint>

namespace Vorlanex {

// A collection within its source. Source 1 is the local source.
struct CollectionId {
    uint32_t sourceId = 0;
    uint32_t collectionId = 0;

    CollectionId() = default;
    CollectionId(uint32_t source, uint32_t collection) : sourceId(source), collectionId(collection) {}

    // Compares sourceId before collectionId, in declaration order.
    auto operator<=>(const CollectionId&) const = default;
};

} // namespace Vorlanex

template <>
struct fmt::formatter<Vorlanex::CollectionId> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Vorlanex::CollectionId& id, Context& context) const
    {
        return fmt::format_to(context.out(), "{}/{}", id.sourceId, id.collectionId);
    }
};
