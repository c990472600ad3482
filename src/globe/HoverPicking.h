#pragma once

#include "globe/IEventManager.h"

class Pickable;
class PickingTarget;

// A mouse mode that learns what the cursor hovers from the picking pass: each
// move over the globe asks for the pixel under the cursor, one request at a
// time (a move meanwhile is kept and asked for once the answer is in), and
// the answer marks the hovered object.
class HoverPicking : public IEventManager {
public:
    explicit HoverPicking(PickingTarget* target) : pickingTarget(target) {}

    // Hover only: the modes' own moves come first in theirs.
    bool onCursorPos(const glm::ivec2& position, bool onGlobe, const glm::vec3& globePoint) override;
    // Collects the pending pick and asks for the one kept meanwhile.
    void update() override;

    Pickable* hovered = nullptr; // not owned
    PickingTarget* pickingTarget = nullptr;
    bool busy = false;
    bool deferred = false;
    glm::vec2 requestPosition{0.f};
    glm::vec2 deferredPosition{0.f};

protected:
    // Off the globe nothing is hovered; on it the pixel under position is
    // asked for, or kept until the pending request is answered.
    void hover(const glm::ivec2& position, bool onGlobe);
};
