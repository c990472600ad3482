#include "globe/HoverPicking.h"

#include "globe/Pickable.h"
#include "globe/PickingTarget.h"

bool HoverPicking::onCursorPos(const glm::ivec2& position, bool onGlobe, const glm::vec3& /*globePoint*/)
{
    hover(position, onGlobe);
    return false;
}

void HoverPicking::hover(const glm::ivec2& position, bool onGlobe)
{
    if (!onGlobe) {
        if (hovered != nullptr) {
            hovered->hovered = false;
            hovered = nullptr;
        }
        return;
    }
    if (busy) {
        deferred = true;
        deferredPosition = position;
        return;
    }
    pickingTarget->request(position.x, position.y);
    requestPosition = position;
    busy = true;
}

void HoverPicking::update()
{
    if (!busy)
        return;
    if (pickingTarget->pending) {
        Pickable* result = nullptr;
        // A GPU a frame or two behind has not read the pixel yet: it is
        // collected on a later frame, and the next request waits for it.
        if (!pickingTarget->ids.resolve(*pickingTarget, result))
            return;
        if (hovered != nullptr && hovered != result)
            hovered->hovered = false;
        if (result != nullptr)
            result->hovered = true;
        hovered = result;
    }
    if (deferred) {
        deferred = false;
        requestPosition = deferredPosition;
        pickingTarget->request(static_cast<int>(requestPosition.x), static_cast<int>(requestPosition.y));
        return;
    }
    busy = false;
}
