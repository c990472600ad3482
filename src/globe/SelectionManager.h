#pragma once

#include "globe/HoverPicking.h"

#include <functional>
#include <optional>

class Pickable;
class SceneGraph;

// The globe's ordinary mouse mode: hover by colour picking, select on click.
class SelectionManager : public HoverPicking {
public:
    using SelectionCallback = std::function<void(const Vorlanex::RenderableId&, const bool& selected)>;

    SelectionManager(PickingTarget* target, SceneGraph* graph) : HoverPicking(target), sceneGraph(graph) {}

    bool onMouseButton(int button, int action, int mods, const glm::ivec2& position) override;
    bool deleteSelected(Vorlanex::RenderableId& out) override;
    // Makes a freshly finished shape the selection.
    void select(Pickable* pickable);
    // Forgets an object that leaves the scene. A selection that leaves it
    // stays the selection by its id (its window may still show it) until the
    // next click deselects it.
    void forget(const Pickable* pickable);
    // Nothing is selected any more; the callback is not told.
    void clearSelection();

    Pickable* editedObject = nullptr;
    Pickable* selected = nullptr;
    // The selection, once its object has left the scene.
    std::optional<Vorlanex::RenderableId> goneSelection;
    SceneGraph* sceneGraph = nullptr;
    glm::ivec2 pressPosition{-1, -1};
    SelectionCallback selectionCallback;

    // Destroys a deleted shape's node and entity; set by the facade, which
    // owns them.
    std::function<void(Pickable*)> destroyShape;

private:
    void deselect();
};
