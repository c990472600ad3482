/*
 * Tracks which pickable is hovered, dragged and selected while the user edits shapes, and reports
 * selection changes. A left press on a draggable hovered object starts a drag, cursor moves over
 * the globe feed it new positions, and the release ends it. A release at the press position
 * without a drag moves the selection to the hovered object or clears it. deleteSelected removes
 * the vertex under the cursor and rebuilds its polyline's handles, and forget drops every
 * reference to a pickable that is going away.
 */
#include "globe/EditionManager.h"

#include "globe/EditablePolyline.h"
#include "globe/PolylineAnchor.h"
#include "runtime/Log.h"

namespace {

const std::string kSource{"EditionManager"};

} // namespace

void EditionManager::notify(const Pickable* pickable, bool isSelected)
{
    // Without a callback the change is only logged; the caller has already changed the pickable's
    // state.
    if (selectionCallback)
        selectionCallback(pickable->id, isSelected);
    else
        Vorlanex::logMessage(Vorlanex::LogLevel::warn, kSource,
                             "Notification for selection change silenced: no picking callback");
}

bool EditionManager::onMouseButton(int button, int action, int /*mods*/, const glm::ivec2& position)
{
    // Action 1 is handled as the press, action 0 as the release, and any other action is ignored;
    // only button 0 records a press.
    if (action == 1) {
        if (button != 0)
            return false;
        pressPosition = position;
        // The press returns true only when it starts a drag.
        if (hovered != nullptr && hovered->hasFlag(Pickable::Draggable)) {
            dragged = hovered;
            dragged->state = Pickable::Selected;
            return true;
        }
        return false;
    }
    if (action != 0)
        return false;
    // A release that ends a drag never changes the selection.
    if (dragged != nullptr) {
        dragged->state = Pickable::Normal;
        dragged = nullptr;
        return false;
    }
    // A release away from the press point is neither a click nor a drag, so the selection is
    // untouched.
    if (position != pressPosition)
        return false;

    // Any previous selection is cleared and notified first; then a different hovered object
    // becomes the selection.
    Pickable* previous = selected;
    if (previous != nullptr) {
        previous->state = Pickable::Normal;
        notify(previous, false);
    }
    if (hovered != nullptr && hovered != previous) {
        hovered->state = Pickable::Selected;
        selected = hovered;
        if (pickableList == nullptr)
            Vorlanex::logMessage(Vorlanex::LogLevel::warn, kSource,
                                 "SceneGraph is null, selection will  not be placed on top");
        notify(selected, true);
        return false;
    }
    // Clicking the selected object again deselects it and leaves it marked as hovered.
    if (hovered != nullptr && hovered == previous)
        hovered->hovered = true;
    selected = nullptr;
    return false;
}

bool EditionManager::onCursorPos(const glm::ivec2& position, bool onGlobe, const glm::vec3& globePoint)
{
    // While dragging, only positions on the globe move the object; off the globe the hover is
    // updated instead.
    if (onGlobe && dragged != nullptr) {
        dragged->moveTo(globePoint);
        return true;
    }
    hover(position, onGlobe);
    return false;
}

bool EditionManager::deleteSelected(Vorlanex::RenderableId& /*out*/)
{
    // The vertex removed is the one whose handle is hovered, not the selected object.
    auto* handle = dynamic_cast<PolylineAnchor*>(hovered);
    if (handle == nullptr || !handle->hasFlag(Pickable::Draggable) || handle->owner == nullptr)
        return false;
    EditablePolyline& owner = *handle->owner;
    // Below 2 vertices the shape would be no line at all. A polygon's outline
    // left with 2 makes no polygon: its edition then ends on the old one.
    constexpr size_t kMinimum = 2;
    // A polyline with 3 points can lose one; one with 2 cannot.
    if (owner.points.size() <= kMinimum || handle->index < 0 ||
        static_cast<size_t>(handle->index) >= owner.points.size()) {
        Vorlanex::logMessage(Vorlanex::LogLevel::info, kSource, "A shape keeps at least {} vertices", kMinimum);
        return false;
    }
    owner.points.erase(owner.points.begin() + handle->index);
    // References to the old handles are dropped before the handles are deleted, so hovered,
    // dragged and selected never point at a freed handle; createAnchors then makes a fresh set
    // with renumbered indices.
    forgetHandlesOf(owner);
    owner.destroyHandles();
    createAnchors(owner, owner.points);
    dragged = nullptr;
    hovered = nullptr;
    return false;
}

void EditionManager::forget(const Pickable* pickable)
{
    if (editedObject == pickable)
        editedObject = nullptr;
    if (selected == pickable)
        selected = nullptr;
    if (hovered == pickable)
        hovered = nullptr;
    if (dragged == pickable)
        dragged = nullptr;
}

void EditionManager::forgetHandlesOf(const EditablePolyline& shape)
{
    // Each handle goes through forget, which clears whichever of the four references points at it.
    for (const PolylineAnchor* handle : shape.handles)
        forget(handle);
}
