/*
 * Maps each RenderableId to one value through three nested std::maps. The collection pair picks a
 * granule map, the granule pair picks a variable map, and the variable id picks the value. Ids
 * that differ only in granuleLevel share one entry. All lookups and removals descend level by
 * level and stop at the first missing key.
 */
#pragma once

#include "data/RenderableId.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

// A three-level map keyed by a RenderableId: (collection source, collection),
// then (granule source, granule), then variable. The granule-level flag is not
// part of the key.
template <typename T>
class RenderableIdIndex {
public:
    using CollectionKey = std::pair<uint32_t, uint32_t>;
    using GranuleKey = std::pair<uint32_t, uint64_t>;
    using VariableMap = std::map<uint32_t, T>;
    using GranuleMap = std::map<GranuleKey, VariableMap>;
    using Levels = std::map<CollectionKey, GranuleMap>;

    // Returns a copy of the stored value. A key missing at any of the three levels gives nullopt.
    std::optional<T> find(const Vorlanex::RenderableId& id) const
    {
        auto collection = levels.find({id.collectionSourceId, id.collectionId});
        if (collection == levels.end())
            return std::nullopt;
        auto granule = collection->second.find({id.granuleSourceId, id.granuleId});
        if (granule == collection->second.end())
            return std::nullopt;
        auto variable = granule->second.find(id.variableId);
        if (variable == granule->second.end())
            return std::nullopt;
        return variable->second;
    }

    // operator[] creates any missing level on the way down, and an existing value under the same
    // key is overwritten.
    void set(const Vorlanex::RenderableId& id, T value)
    {
        levels[{id.collectionSourceId, id.collectionId}][{id.granuleSourceId, id.granuleId}][id.variableId] = value;
    }

    // Removes the variable-level entry only; emptied upper levels stay.
    bool remove(const Vorlanex::RenderableId& id)
    {
        // False when any level is missing or the variable has no entry. Empty granule and
        // collection maps are never pruned, so levels can keep keys with nothing under them.
        auto collection = levels.find({id.collectionSourceId, id.collectionId});
        if (collection == levels.end())
            return false;
        auto granule = collection->second.find({id.granuleSourceId, id.granuleId});
        if (granule == collection->second.end())
            return false;
        return granule->second.erase(id.variableId) > 0;
    }

    // Every entry in key order.
    void forEach(const std::function<void(const T&)>& visit) const
    {
        // Keys are compared as pairs, source first. For example, collection (1, 9) is visited
        // before (2, 0), and within one granule map variables go in ascending id.
        for (const auto& [collectionKey, granules] : levels)
            for (const auto& [granuleKey, variables] : granules)
                for (const auto& [variableId, value] : variables)
                    visit(value);
    }

    Levels levels;
};
