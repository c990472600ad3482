#pragma once

#include "globe/HoverPicking.h"

#include <functional>

class EditablePolyline;
class Pickable;
class PolylineAnchor;
class SceneGraph;

// The mouse mode while a user shape is edited: hover by colour picking as in
// selection, a left press on a vertex handle drags it (the camera stays put
// meanwhile), Delete removes the hovered vertex.
class EditionManager : public HoverPicking {
public:
    using SelectionCallback = std::function<void(const Vorlanex::RenderableId&, const bool& selected)>;

    explicit EditionManager(PickingTarget* target) : HoverPicking(target) {}

    bool onMouseButton(int button, int action, int mods, const glm::ivec2& position) override;
    bool onCursorPos(const glm::ivec2& position, bool onGlobe, const glm::vec3& globePoint) override;
    // Removes the hovered vertex, down to 2 vertices; always false (nothing
    // leaves the scene).
    bool deleteSelected(Vorlanex::RenderableId& out) override;
    // Forgets an object that leaves the scene (a destroyed handle, shape or copy).
    void forget(const Pickable* pickable);
    // Forgets every vertex handle of the shape, before they are destroyed.
    void forgetHandlesOf(const EditablePolyline& shape);

    Pickable* editedObject = nullptr; // not owned
    Pickable* selected = nullptr;     // not owned
    SceneGraph* pickableList = nullptr; // never set: selections made here are not placed on top
    glm::ivec2 pressPosition{-1, -1};
    SelectionCallback selectionCallback; // never set by the facade
    Pickable* dragged = nullptr; // a PolylineAnchor, not owned

private:
    void notify(const Pickable* pickable, bool isSelected);
};
