#pragma once

#include "data/RenderableId.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// A mouse interaction mode of the globe. Positions are framebuffer pixels with
// y upwards; true means the mode took the event.
class IEventManager {
public:
    virtual ~IEventManager() = default;
    virtual bool onMouseButton(int button, int action, int mods, const glm::ivec2& position) = 0;
    virtual bool onCursorPos(const glm::ivec2& position, bool onGlobe, const glm::vec3& globePoint) = 0;
    // Once per frame, before any pass: collects a pending pick.
    virtual void update() = 0;
    virtual bool deleteSelected(Vorlanex::RenderableId& out) = 0;
};
