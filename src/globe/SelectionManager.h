#pragma once

#include "globe/HoverPicking.h"

#include <functional>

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
    // Forgets an object that leaves the scene.
    void forget(const Pickable* pickable);

    Pickable* editedObject = nullptr;
    Pickable* selected = nullptr;
    SceneGraph* sceneGraph = nullptr;
    glm::ivec2 pressPosition{-1, -1};
    SelectionCallback selectionCallback;

    // Destroys a deleted shape's node and entity; set by the facade, which
    // owns them.
    std::function<void(Pickable*)> destroyShape;

private:
    void deselect();
};
