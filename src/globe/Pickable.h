#pragma once

#include "data/RenderableId.h"
#include "globe/Renderable2.h"

#include <glm/vec3.hpp>

#include <cstdint>

class PickingIds;

// A drawable object of the globe scene that the picking pass can name.
class Pickable : public Renderable2 {
public:
    // Bits of flags.
    enum Flag : uint64_t { PickableFlag = 1, Draggable = 4, Deletable = 8, LoadedData = 16 };
    // Values of state.
    enum State : int32_t { Normal = 0, Selected = 1, InEdition = 2 };

    Pickable() = default;
    Pickable(const Vorlanex::RenderableId& renderableId, uint64_t pickFlags) : id(renderableId), flags(pickFlags) {}
    // Leaves the picking registry, so that no pick ever yields a destroyed object.
    ~Pickable() override;
    Pickable(const Pickable&) = delete;
    Pickable& operator=(const Pickable&) = delete;

    bool hasFlag(Flag flag) const { return (flags & flag) != 0; }

    Vorlanex::RenderableId id;
    uint64_t flags = 0;
    glm::vec3 pickingColor{0.0f};
    uint32_t pickingId = 0;
    int32_t state = Normal;
    bool hovered = false;

private:
    friend class PickingIds;
    // The registry that gave pickingId, or null.
    PickingIds* _registry = nullptr;
};
