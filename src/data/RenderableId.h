#pragma once

#include "data/CollectionId.h"
#include "data/GranuleId.h"

#include <fmt/format.h>

#include <cstdint>

namespace Vorlanex {

// What the scene draws: one variable of one granule (granuleLevel true) or a
// collection-level object such as a user shape.
struct RenderableId {
    bool granuleLevel = false;
    uint32_t collectionSourceId = 0;
    uint32_t collectionId = 0;
    uint32_t granuleSourceId = 0;
    uint64_t granuleId = 0;
    uint32_t variableId = 0;

    RenderableId() = default;
    RenderableId(bool granule, uint32_t inCollectionSource, uint32_t inCollection, uint32_t inGranuleSource,
                 uint64_t inGranule, uint32_t variable)
        : granuleLevel(granule), collectionSourceId(inCollectionSource), collectionId(inCollection),
          granuleSourceId(inGranuleSource), granuleId(inGranule), variableId(variable)
    {
    }

    CollectionId collection() const { return {collectionSourceId, collectionId}; }
    GranuleId granule() const { return {granuleSourceId, granuleId}; }

    // All six fields equal.
    bool operator==(const RenderableId&) const = default;
};

// The key order of sets and maps: granule-level ids first, each level compared
// only on the fields that identify it at that level.
inline bool operator<(const RenderableId& a, const RenderableId& b)
{
    if (a.granuleLevel != b.granuleLevel)
        return a.granuleLevel;
    if (a.granuleLevel) {
        if (a.granuleSourceId != b.granuleSourceId)
            return a.granuleSourceId < b.granuleSourceId;
        if (a.granuleId != b.granuleId)
            return a.granuleId < b.granuleId;
        return a.variableId < b.variableId;
    }
    if (a.collectionSourceId != b.collectionSourceId)
        return a.collectionSourceId < b.collectionSourceId;
    if (a.collectionId != b.collectionId)
        return a.collectionId < b.collectionId;
    return a.variableId < b.variableId;
}

} // namespace Vorlanex

template <>
struct fmt::formatter<Vorlanex::RenderableId> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Vorlanex::RenderableId& id, Context& context) const
    {
        return fmt::format_to(context.out(), "{}/{}/{}:{}", id.collectionSourceId, id.collectionId, id.granuleId,
                              id.variableId);
    }
};
