// The facade's user shapes: finishing the shape being drawn, editions and
// extractions.
#include "globe/MapMain.h"

#include "data/RenderingCfg.h"
#include "globe/AnchorPoolNode.h"
#include "globe/EditablePolygon.h"
#include "globe/EditablePolyline.h"
#include "globe/EditionManager.h"
#include "globe/Extractor.h"
#include "globe/PickingTarget.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/SelectionManager.h"
#include "globe/SphericalGeometry.h"
#include "globe/TransectTarget.h"
#include "runtime/Log.h"

#include <glm/geometric.hpp>

#include <fmt/format.h>

#include <cmath>
#include <iostream>

namespace LogLevel = Vorlanex::LogLevel;
using Vorlanex::logMessage;
using Vorlanex::RenderableId;

namespace {

const std::string kSource{"MapMain"};

// Whether two edges of the closed outline that do not follow each other cross.
// The first and the closing edge share the first vertex: rounding could make
// them cross there, so they are never compared either.
bool crossesItself(const std::vector<glm::vec3>& outline)
{
    // Edge i runs from vertex i to i + 1, and the closing edge wraps to vertex 0 through the
    // modulo. k starts at i + 2 so that neighbouring edges are never compared. With 4 vertices
    // only the pairs (0,2) and (1,3) are tested. A triangle tests no pair at all, so it never
    // counts as crossing.
    const size_t n = outline.size();
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t k = i + 2; k < n; ++k) {
            if (i == 0 && k == n - 1)
                continue;
            if (segmentsIntersect(outline[i], outline[i + 1], outline[k], outline[(k + 1) % n]))
                return true;
        }
    }
    return false;
}

// Whether the closed outline encloses no area: its vertices all on one point
// or on one great circle. The area, summed over the fan of triangles from the
// first vertex, is judged against the squared perimeter, so that what the
// rounding of the vertices leaves of a line is no area, at any size.
bool enclosesNoArea(const std::vector<glm::vec3>& outline)
{
    const size_t n = outline.size();
    // Vertices are widened to double and put on the unit sphere, so area comes out in steradians
    // and lengths in radians whatever radius the points were stored at.
    auto vertex = [&outline](size_t i) { return glm::normalize(glm::dvec3(outline[i])); };
    double area = 0.0;
    const glm::dvec3 a = vertex(0);
    for (size_t i = 1; i + 1 < n; ++i) {
        const glm::dvec3 b = vertex(i);
        const glm::dvec3 c = vertex(i + 1);
        // Signed solid angle of the spherical triangle a, b, c, from tan(E/2) = a·(b×c) / (1 + a·b
        // + b·c + c·a). Being signed, the fan over a concave outline still sums to the enclosed
        // area.
        area += 2.0 * std::atan2(glm::dot(a, glm::cross(b, c)),
                                 1.0 + glm::dot(a, b) + glm::dot(b, c) + glm::dot(c, a));
    }
    double perimeter = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec3 u = vertex(i);
        const glm::dvec3 v = vertex((i + 1) % n);
        // The angle between two unit vectors taken through atan2 of sine and cosine. This is the
        // great-circle arc length, and it stays accurate for tiny arcs and for arcs near pi.
        perimeter += std::atan2(glm::length(glm::cross(u, v)), glm::dot(u, v));
    }
    // Area and squared perimeter both grow with the square of the size, so the ratio does not
    // depend on scale. A square 0.01 rad across has area near 1e-4 against a threshold near
    // 1.6e-9. Written as a negation so that a NaN area also counts as no area.
    return !(std::abs(area) > 1e-6 * perimeter * perimeter);
}

// The triangles of a polygon's mesh, split to hug the sphere; false when the
// outline gives no triangle at all. An ear clipping that gives up part-way
// keeps what it found.
bool polygonMesh(const std::vector<glm::vec3>& outline, std::vector<glm::vec3>& vertices,
                 std::vector<uint32_t>& indices)
{
    std::vector<uint32_t> triangles;
    // Only emptiness of the triangle list decides here; the tessellator's return value is not
    // consulted.
    tessellateSphericalPolygon(outline, triangles);
    if (triangles.empty())
        return false;
    // The outline's triangles become the final mesh; a resampling that yields no index still
    // refuses the polygon.
    resampleOnSphere(outline, triangles, vertices, indices);
    return !indices.empty();
}

} // namespace

void MapMain::announceShape(Pickable* shape)
{
    if (userShapeAddedCallback)
        userShapeAddedCallback(shape->id);
    selectionManager->select(shape);
    pickingPassRequested = true;
}

void MapMain::finishPolyline()
{
    ShapeDrawing& drawing = *shapeDrawing;
    // Too few points are only logged. The points are not cleared, so the user can keep adding to
    // the same line.
    if (drawing.points.size() < 2) {
        logMessage(LogLevel::info, kSource, "A polyline needs at least 2 points, it has {}", drawing.points.size());
        return;
    }
    // false asks ShapeDrawing for a polyline id; finishPolygon passes true for a polygon.
    auto* polyline = new EditablePolyline(drawing.takeShapeId(false), Pickable::PickableFlag | Pickable::Deletable);
    polyline->init(context.get(), pickingTarget.get());
    createAnchors(*polyline, drawing.points);
    // Cleared only after createAnchors has read the drawn points.
    drawing.clear();
    const RenderableId& variable = drawing.polylineVariable;
    sceneGraph->addUserPolyline(*sceneContext, context.get(), variable.collectionSourceId, variable.collectionId,
                                variable.variableId, polyline);
    announceShape(polyline);
}

void MapMain::refusePolygon(const std::string& why)
{
    logMessage(LogLevel::info, kSource, "{}", why);
    if (shapeRefusedCallback)
        shapeRefusedCallback(why);
}

void MapMain::finishPolygon()
{
    ShapeDrawing& drawing = *shapeDrawing;
    // Copied before clear(), so the drawing is reset whichever check below refuses the outline: a
    // refused polygon must be drawn again from nothing.
    const std::vector<glm::vec3> outline = drawing.points;
    drawing.clear();
    if (outline.size() < 3) {
        refusePolygon(fmt::format("A polygon needs at least 3 points, it has {}", outline.size()));
        return;
    }
    if (crossesItself(outline)) {
        refusePolygon("Polygon refused: its outline crosses itself");
        return;
    }
    if (enclosesNoArea(outline)) {
        refusePolygon("Polygon refused: its outline encloses no area");
        return;
    }
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // Checks run from cheapest to dearest: point count, self-crossing, zero area, then
    // tessellation.
    if (!polygonMesh(outline, vertices, indices)) {
        refusePolygon("Polygon refused: its outline cannot be triangulated");
        return;
    }
    // An id is taken only once the outline has passed every check.
    auto* polygon = new EditablePolygon(drawing.takeShapeId(true), Pickable::PickableFlag | Pickable::Deletable);
    polygon->setGeometry(context.get(), vertices, indices, outline);

    // The polygon joins the scene as a Polygon granule with a fixed look: linear range 0 to 1,
    // opacity 0.7, z-index 5, a fixed colour and no colormap.
    Vorlanex::RenderingCfg cfg;
    const RenderableId& variable = drawing.polygonVariable;
    // The group of the polygons is collection level: its granule fields are
    // 0, so that it never takes the id of a polygon.
    cfg.id = RenderableId(false, variable.collectionSourceId, variable.collectionId, 0, 0, variable.variableId);
    cfg.rendered = false;
    cfg.logScale = false;
    cfg.min = 0.f;
    cfg.max = 1.f;
    cfg.opacity = 0.7f;
    cfg.zIndex = 5.f;
    cfg.color = {200, 200, 75};
    cfg.colormap.clear();
    cfg.renderMethod = Vorlanex::RenderRaster;
    sceneGraph->addGranule(*sceneContext, context.get(), cfg, RendererKind::Polygon, polygon);
    announceShape(polygon);
}

void MapMain::forgetEntity(Pickable* entity)
{
    // Read before the managers forget the entity. It is true only while an edition runs and the
    // entity is the edited object, the outline copy or the edited polygon.
    const bool edited = activeEventManager == editionManager.get() &&
                        (entity == selectionManager->editedObject || entity == editionCopy || entity == editedPolygon);
    selectionManager->forget(entity);
    editionManager->forget(entity);
    // Only a polyline has edit handles and can be the anchor node's shape, so those links are
    // cleared just for it.
    if (auto* polyline = dynamic_cast<EditablePolyline*>(entity)) {
        editionManager->forgetHandlesOf(*polyline);
        if (sceneContext->anchorNode != nullptr && sceneContext->anchorNode->shape == polyline)
            sceneContext->anchorNode->shape = nullptr;
    }
    if (!edited)
        return;
    // The shape under edition is gone: so is its edition.
    activeEventManager = selectionManager.get();
    if (entity == editedPolygon) {
        // The edited polygon is going, so its outline copy goes too. Both pointers and the active
        // manager are reset before the copy is destroyed, so nothing here still points at it.
        EditablePolyline* copy = editionCopy;
        editedPolygon = nullptr;
        editionCopy = nullptr;
        if (copy != nullptr)
            destroyEntity(copy);
    } else if (entity == editionCopy) {
        // The copy is going instead: the polygon it stood in for is shown again, with its last
        // geometry.
        editionCopy = nullptr;
        if (editedPolygon != nullptr)
            sceneGraph->setNodeVisible(editedPolygon->id, true);
        editedPolygon = nullptr;
    }
}

void MapMain::retriangulateEditedPolygon()
{
    const std::vector<glm::vec3>& outline = editionCopy->points;
    std::vector<glm::vec3> vertices;
    std::vector<uint32_t> indices;
    // Any failed check leaves the polygon's earlier geometry in place, so an invalid edited
    // outline is dropped without a word. Unlike polygonMesh, a tessellation reporting failure is
    // refused here.
    if (outline.size() < 3 || crossesItself(outline) || enclosesNoArea(outline))
        return;
    std::vector<uint32_t> triangles;
    if (!tessellateSphericalPolygon(outline, triangles))
        return;
    resampleOnSphere(outline, triangles, vertices, indices);
    if (!indices.empty())
        editedPolygon->setGeometry(context.get(), vertices, indices, outline);
}

bool MapMain::endEdition()
{
    if (editedPolygon != nullptr && editionCopy != nullptr) {
        // Must run before the copy is destroyed, because the new outline is read from the copy's
        // points.
        retriangulateEditedPolygon();
        EditablePolyline* copy = editionCopy;
        if (copy->state == Pickable::InEdition)
            selectionManager->editedObject = nullptr;
        copy->state = Pickable::Normal;
        sceneGraph->setNodeVisible(editedPolygon->id, true);
        sceneGraph->setNodeVisible(copy->id, false);
        activeEventManager = selectionManager.get();
        sceneContext->anchorNode->shape = nullptr;
        editedPolygon = nullptr;
        editionCopy = nullptr;
        destroyEntity(copy);
        return true;
    }
    // Without a polygon edition, the selection manager's edited object is ended in place. With
    // none, the call fails and the edition manager stays active.
    Pickable* object = selectionManager->editedObject;
    if (object == nullptr) {
        std::cout << "Disable edition : null pointer" << std::endl;
        return false;
    }
    if (object->state == Pickable::InEdition)
        selectionManager->editedObject = nullptr;
    object->state = Pickable::Normal;
    if (dynamic_cast<EditablePolyline*>(object) != nullptr)
        sceneContext->anchorNode->shape = nullptr;
    activeEventManager = selectionManager.get();
    return true;
}

void MapMain::startEdition(Pickable* object)
{
    // Marks the polyline as edited and returns any other previously edited object to Normal. The
    // anchor node then shows this polyline's handles.
    auto edit = [this](EditablePolyline* polyline) {
        polyline->state = Pickable::InEdition;
        Pickable* previous = selectionManager->editedObject;
        if (previous != nullptr && previous != polyline)
            previous->state = Pickable::Normal;
        selectionManager->editedObject = polyline;
        polyline->hovered = false;
        sceneContext->anchorNode->shape = polyline;
    };
    if (auto* polyline = dynamic_cast<EditablePolyline*>(object)) {
        edit(polyline);
    } else if (auto* polygon = dynamic_cast<EditablePolygon*>(object)) {
        // The polygon itself leaves edition and is hidden; the copy made below takes its place on
        // screen until endEdition.
        if (polygon->state == Pickable::InEdition)
            selectionManager->editedObject = nullptr;
        polygon->state = Pickable::Normal;
        polygon->hovered = false;
        sceneGraph->setNodeVisible(polygon->id, false);
        // The outline is edited on a closed copy shown in the polygon's place.
        auto* copy = new EditablePolyline(shapeDrawing->takeShapeId(false), Pickable::PickableFlag | Pickable::Deletable);
        copy->init(context.get(), pickingTarget.get());
        createAnchors(*copy, polygon->outline);
        copy->closed = true;
        const RenderableId& variable = shapeDrawing->polylineVariable;
        sceneGraph->addUserPolyline(*sceneContext, context.get(), variable.collectionSourceId, variable.collectionId,
                                    variable.variableId, copy);
        edit(copy);
        editedPolygon = polygon;
        editionCopy = copy;
    }
    // For a polygon the edition manager edits the copy. For an object that is neither a polyline
    // nor a polygon, only the manager switch happens.
    editionManager->editedObject = selectionManager->editedObject;
    activeEventManager = editionManager.get();
}

bool MapMain::setEditionMode(const RenderableId& id, int mode)
{
    Pickable* object = nullptr;
    // An unknown id, or one whose node holds no object, fails before anything changes.
    if (!SceneGraph::findNode(sceneContext->index, id, object) || object == nullptr)
        return false;
    if (activeEventManager == editionManager.get()) {
        // A running edition always ends first, even when mode 2 asks again for the same object, so
        // that edition restarts.
        endEdition();
        // The id may have been the edited polygon's outline copy, which the
        // edition's end destroyed: nothing of it is left to change.
        if (!SceneGraph::findNode(sceneContext->index, id, object) || object == nullptr)
            return mode != Pickable::InEdition;
    }
    if (mode == Pickable::InEdition) {
        // Still true only when endEdition failed, that is, the edition manager was active with no
        // edited object; then mode 2 is refused.
        if (activeEventManager == editionManager.get()) {
            std::cout << "An object is already in edition mode, please finish the current edition first"
                      << std::endl;
            return false;
        }
        startEdition(object);
        return true;
    }
    // Modes 0 and 1 are written straight into the state; if the object was the edited one, the
    // selection manager's link to it is dropped first.
    if (object->state == Pickable::InEdition)
        selectionManager->editedObject = nullptr;
    object->state = mode;
    return true;
}

void MapMain::extractInPolygon(ExtractionBuckets& buckets)
{
    // Any other kind of selection, or none, leaves the buckets untouched. The current viewport
    // goes with the call.
    auto* polygon = dynamic_cast<EditablePolygon*>(selectionManager->selected);
    if (polygon != nullptr)
        extractor->extractInPolygon(context.get(), *scene, *polygon, viewport, buckets);
}

void MapMain::extractAlongPolyline(ExtractionBuckets& buckets)
{
    auto* polyline = dynamic_cast<EditablePolyline*>(selectionManager->selected);
    if (polyline != nullptr)
        transectTarget->extractAlongPolyline(context.get(), *scene, *polyline, viewport, buckets);
}
