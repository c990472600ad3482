/*
 * Tracks the hovered, selected and departed objects of the globe's ordinary mouse mode and reports
 * every selection change through selectionCallback as an id with a flag. A click is a press of
 * button 0 followed by a release at the same pixel. It deselects whatever was selected and selects
 * the hovered object, unless that object already was the selection, in which case the click only
 * deselects it. forget keeps a departed selection by id in goneSelection, so that the next
 * deselect still reports it.
 */
#include "globe/SelectionManager.h"

#include "globe/Node.h"
#include "globe/Pickable.h"
#include "globe/SceneGraph.h"

void SelectionManager::deselect()
{
    if (goneSelection) {
        const Vorlanex::RenderableId id = *goneSelection;
        // The id is copied and the optional emptied before the callback runs, so the callback sees
        // no gone selection.
        goneSelection.reset();
        selectionCallback(id, false);
    }
    if (selected == nullptr)
        return;
    // selected is left pointing at the object; each caller resets or replaces it afterwards.
    selected->state = Pickable::Normal;
    selectionCallback(selected->id, false);
}

bool SelectionManager::onMouseButton(int button, int action, int /*mods*/, const glm::ivec2& position)
{
    if (button == 0 && action == 1) {
        pressPosition = position;
        return false;
    }
    // A release away from the press position is a drag, not a click, and changes nothing.
    if (action != 0 || position != pressPosition)
        return false;

    Pickable* previous = selected;
    // The object a gone selection was loaded again as is still the selection.
    if (previous == nullptr && goneSelection && hovered != nullptr && hovered->id == *goneSelection)
        previous = hovered;
    deselect();
    // A click on the current selection leaves hovered equal to previous and so only deselects it.
    if (hovered != nullptr && hovered != previous) {
        hovered->state = Pickable::Selected;
        selected = hovered;
        // Drawn last among its equals, so that it shows over its neighbours.
        if (auto node = sceneGraph->nodeIndex.find(selected->id); node && (*node)->parent != nullptr) {
            Node* parent = (*node)->parent;
            parent->removeChild(*node);
            parent->addChild(*node);
        }
        selectionCallback(selected->id, true);
        return false;
    }
    // The object stays under the cursor after being deselected, so its hover mark is set again.
    if (hovered != nullptr && hovered == previous)
        hovered->hovered = true;
    selected = nullptr;
    return false;
}

bool SelectionManager::deleteSelected(Vorlanex::RenderableId& out)
{
    if (selected == nullptr || !selected->hasFlag(Pickable::Deletable))
        return false;
    // The callback and out receive the id before destroyShape runs, and hovered and selected are
    // cleared first, so nothing here points at the destroyed shape.
    Pickable* shape = selected;
    selectionCallback(shape->id, false);
    out = shape->id;
    if (hovered == shape)
        hovered = nullptr;
    selected = nullptr;
    if (destroyShape)
        destroyShape(shape);
    return true;
}

void SelectionManager::clearSelection()
{
    goneSelection.reset();
    if (selected == nullptr)
        return;
    if (selected == hovered)
        selected->hovered = true;
    selected->state = Pickable::Normal;
    selected = nullptr;
}

void SelectionManager::select(Pickable* pickable)
{
    // deselect resets the state to Normal, so the hover mark of an object under the cursor is
    // restored first.
    if (selected != nullptr && selected == hovered)
        selected->hovered = true;
    deselect();
    selected = pickable;
    pickable->state = Pickable::Selected;
    selectionCallback(pickable->id, true);
}

void SelectionManager::forget(const Pickable* pickable)
{
    if (selected == pickable && pickable != nullptr) {
        goneSelection = pickable->id;
        selected = nullptr;
    }
    if (hovered == pickable)
        hovered = nullptr;
    if (editedObject == pickable)
        editedObject = nullptr;
}
