/*
 * Identifies a variable by its collection and its number within it, orders ids for map keys, and
 * formats them for logs.
 */
#pragma once

#include "data/CollectionId.h"

namespace Vorlanex {

// A variable within its collection.
struct VariableId {
    CollectionId collection;
    uint32_t variableId = 0;

    VariableId() = default;
    VariableId(const CollectionId& inCollection, uint32_t variable) : collection(inCollection), variableId(variable) {}
    VariableId(uint32_t source, uint32_t inCollection, uint32_t variable)
        : collection(source, inCollection), variableId(variable)
    {
    }

    // Defaulted: compares collection first, then variableId.
    auto operator<=>(const VariableId&) const = default;
};

} // namespace Vorlanex

template <>
struct fmt::formatter<Vorlanex::VariableId> : fmt::formatter<std::string_view> {
    template <typename Context>
    auto format(const Vorlanex::VariableId& id, Context& context) const
    {
        // VariableId(2, 5, 7) prints as "2/5:7".
        return fmt::format_to(context.out(), "{}/{}:{}", id.collection.sourceId, id.collection.collectionId,
                              id.variableId);
    }
};
