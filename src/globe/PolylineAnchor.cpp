/*
 * Ties a pickable handle to one vertex of an EditablePolyline by index. moveTo and vertex check
 * the index against the polyline's current points at each call, so a stale index does nothing
 * rather than touching memory outside the list.
 */
#include "globe/PolylineAnchor.h"

#include "globe/EditablePolyline.h"

// Without a polyline the anchor takes a default id. The index is not checked here, only at each
// use.
PolylineAnchor::PolylineAnchor(EditablePolyline* polyline, int vertex)
    : Pickable(polyline != nullptr ? polyline->id : Vorlanex::RenderableId(), PickableFlag | Draggable | LoadedData),
      owner(polyline), index(vertex)
{
}

void PolylineAnchor::draw(OGL::Context* /*context*/)
{
}

void PolylineAnchor::drawForPicking(OGL::Context* /*context*/)
{
}

void PolylineAnchor::moveTo(const glm::vec3& position)
{
    // When there is no owner or the index is out of range, the move is silently ignored.
    if (owner != nullptr && index >= 0 && static_cast<size_t>(index) < owner->points.size())
        owner->points[static_cast<size_t>(index)] = position;
}

const glm::vec3* PolylineAnchor::vertex() const
{
    if (owner == nullptr || index < 0 || static_cast<size_t>(index) >= owner->points.size())
        return nullptr;
    return &owner->points[static_cast<size_t>(index)];
}
