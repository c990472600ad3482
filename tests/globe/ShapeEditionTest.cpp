// Editing finished user shapes: handles dragged and deleted through the real
// window's input chain, polygons triangulated again when their edition ends.
#include "ShapeWindowFixture.h"
#include "XEvents.h"

#include "globe/AnchorPoolNode.h"
#include "globe/EditablePolygon.h"
#include "globe/EditablePolyline.h"
#include "globe/EditionManager.h"
#include "globe/ExtractionSupport.h"
#include "globe/Node.h"
#include "globe/PolylineAnchor.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/SelectionManager.h"

using namespace ShapeTests;
using Vorlanex::RenderableId;

namespace {

// The colour expected under a hovered handle.
const std::array<int, 3> kCyan{0, 255, 255};

// Looks the id up in the scene context's index and casts the result, so it returns null both for
// an unknown id and for an entity of another type.
template <typename Shape>
Shape* shown(MapMain& map, const RenderableId& id)
{
    Pickable* entity = nullptr;
    SceneGraph::findNode(map.sceneContext->index, id, entity);
    return dynamic_cast<Shape*>(entity);
}

// False both when the scene graph has no node for the id and when its node is hidden.
bool nodeVisible(MapMain& map, const RenderableId& id)
{
    auto node = map.sceneGraph->nodeIndex.find(id);
    return node && (*node)->visible;
}

} // namespace

// Adds shape drawing, real left drags and three globe pixels, a, b and c, used as vertices.
class ShapeEditionTest : public ShapeWindowTest {
protected:
    // Each point is a middle click (button 2); Return then finishes the shape. With Shift the
    // tests get a polygon, and with 0 a polyline.
    void draw(const std::vector<glm::ivec2>& points, unsigned modifiers)
    {
        for (const glm::ivec2& at : points)
            click(2, at.x, at.y);
        type(XEvents::kReturn, modifiers);
    }

    // A left drag with real button events from one pixel to another.
    void drag(glm::ivec2 from, glm::ivec2 to)
    {
        // The cursor is placed on from before the press, then moved through the midpoint so the
        // drag spans two motion frames before the release.
        hover(from.x, from.y);
        XEvents::sendButtonAt(window.glfwWindow(), 1, true, from.x, from.y);
        window.frame();
        moveTo((from.x + to.x) / 2, (from.y + to.y) / 2);
        moveTo(to.x, to.y);
        XEvents::sendButtonAt(window.glfwWindow(), 1, false, to.x, to.y);
        window.frame();
    }

    // Compared before and after a drag to tell a handle drag, which leaves it alone, from a globe
    // turn, which changes it.
    glm::mat4 camera() { return ExtractionSupport::cameraMatrix(map->context.get(), *map->scene); }

    const glm::ivec2 a{90, 128};
    const glm::ivec2 b{166, 128};
    const glm::ivec2 c{128, 180};
};

TEST_F(ShapeEditionTest, ADraggedHandleMovesItsVertexAndLeavesTheCameraAlone)
{
    draw({a, b, c}, 0);
    auto* polyline = shown<EditablePolyline>(*map, kFirstPolyline);
    ASSERT_NE(polyline, nullptr);
    // Mode 2 starts an edition: the shape turns InEdition, the edition manager takes the mouse and
    // the anchor node shows this shape's handles.
    ASSERT_TRUE(map->setEditionMode(kFirstPolyline, 2));
    EXPECT_EQ(polyline->state, Pickable::InEdition);
    EXPECT_EQ(map->activeEventManager, map->editionManager.get());
    EXPECT_EQ(map->sceneContext->anchorNode->shape, polyline);

    hover(b.x, b.y);
    ASSERT_NE(map->editionManager->hovered, nullptr);
    // Handles follow the order of the points, so hovering b, the second vertex, hovers handles[1].
    EXPECT_EQ(map->editionManager->hovered, polyline->handles[1]);
    EXPECT_TRUE(colourNear(b.x, b.y, kCyan)) << "the hovered handle";

    const glm::mat4 before = camera();
    const glm::ivec2 target{150, 60};
    drag(b, target);
    EXPECT_LT(glm::distance(polyline->points[1], globePoint(target.x, target.y)), 1e-4f);
    // An unchanged camera shows that the edition manager consumed the drag instead of turning the
    // globe.
    EXPECT_EQ(camera(), before);
    EXPECT_EQ(map->editionManager->dragged, nullptr);
    EXPECT_EQ(polyline->handles[1]->state, Pickable::Normal);

    // Ended with the shape kept selected: the mouse goes back to selection.
    ASSERT_TRUE(map->setEditionMode(kFirstPolyline, 1));
    // Mode 1 ends the edition and keeps the shape selected. The anchor node and editedObject are
    // cleared, and the moved vertex stays where it was dropped.
    EXPECT_EQ(polyline->state, Pickable::Selected);
    EXPECT_EQ(map->activeEventManager, map->selectionManager.get());
    EXPECT_EQ(map->sceneContext->anchorNode->shape, nullptr);
    EXPECT_EQ(map->selectionManager->editedObject, nullptr);
    EXPECT_LT(glm::distance(polyline->points[1], globePoint(target.x, target.y)), 1e-4f);

    // A left drag on the globe outside an edition turns it.
    drag({128, 128}, {150, 128});
    // The same kind of drag outside an edition does change the camera.
    EXPECT_NE(camera(), before);
}

TEST_F(ShapeEditionTest, DeleteRemovesTheHoveredVertexDownToTheShapesMinimum)
{
    draw({a, b, c}, 0);
    auto* polyline = shown<EditablePolyline>(*map, kFirstPolyline);
    ASSERT_NE(polyline, nullptr);
    ASSERT_TRUE(map->setEditionMode(kFirstPolyline, 2));

    // c is the third vertex; deleting it leaves a and b, and removed stays empty because no shape
    // went away.
    hover(c.x, c.y);
    type(XEvents::kDelete);
    ASSERT_EQ(polyline->points.size(), 2u);
    EXPECT_LT(glm::distance(polyline->points[1], globePoint(b.x, b.y)), 1e-4f);
    EXPECT_EQ(polyline->handles.size(), 2u);
    EXPECT_EQ(map->editionManager->hovered, nullptr);
    EXPECT_TRUE(removed.empty()) << "a vertex is no shape";

    // At two vertices the polyline is at its minimum, so this delete is refused with a log line
    // instead.
    hover(a.x, a.y);
    type(XEvents::kDelete);
    EXPECT_EQ(polyline->points.size(), 2u);
    EXPECT_TRUE(log.contains("A shape keeps at least 2 vertices", "info"));
}

TEST_F(ShapeEditionTest, APolygonIsEditedOnAnOutlineCopyAndTriangulatedAgainWhenItEnds)
{
    draw({{80, 80}, {176, 80}, {128, 150}}, XEvents::Shift);
    auto* polygon = shown<EditablePolygon>(*map, kFirstPolygon);
    ASSERT_NE(polygon, nullptr);
    const glm::ivec2 grown{128, 200};
    const std::array<int, 3> bare = pixel(grown.x, grown.y);

    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 2));
    // Entering edition on a polygon hides the polygon's node and edits a closed EditablePolyline
    // copy of its outline, which gets granule id 2 and is never reported through added.
    EXPECT_FALSE(nodeVisible(*map, kFirstPolygon));
    EditablePolyline* copy = map->editionCopy;
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->closed);
    EXPECT_EQ(copy->points, polygon->outline);
    EXPECT_EQ(copy->state, Pickable::InEdition);
    EXPECT_EQ(copy->id.granuleId, 2u) << "the copy takes a new id";
    EXPECT_TRUE(added.size() == 1) << "which the application never hears of";
    // A prune keeps the copy shown and the polygon hidden.
    map->removeRenderable({});
    EXPECT_TRUE(nodeVisible(*map, copy->id));
    EXPECT_FALSE(nodeVisible(*map, kFirstPolygon));

    // (128, 150) is the third vertex; it is dragged down to grown, enlarging the triangle.
    drag({128, 150}, grown);
    const RenderableId copyId = copy->id;
    // Mode 0 destroys the copy, shows the polygon again with the edited outline and triangulates
    // it again. The pixel 8 above grown lies inside the new area, so its colour changes.
    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 0));
    EXPECT_EQ(map->editionCopy, nullptr);
    EXPECT_EQ(shown<EditablePolyline>(*map, copyId), nullptr) << "the copy is gone";
    EXPECT_TRUE(nodeVisible(*map, kFirstPolygon));
    EXPECT_EQ(polygon->state, Pickable::Normal);
    ASSERT_EQ(polygon->outline.size(), 3u);
    EXPECT_LT(glm::distance(polygon->outline[2], globePoint(grown.x, grown.y)), 1e-4f);
    EXPECT_NE(pixel(grown.x, grown.y - 8), bare) << "the polygon covers its new area";
}

TEST_F(ShapeEditionTest, AnOutlineCutDownToTwoVerticesKeepsTheOldPolygon)
{
    draw({{80, 80}, {176, 80}, {128, 150}}, XEvents::Shift);
    auto* polygon = shown<EditablePolygon>(*map, kFirstPolygon);
    ASSERT_NE(polygon, nullptr);
    const std::vector<glm::vec3> outline = polygon->outline;
    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 2));
    // Deletes the third and then the second vertex, leaving the copy at its minimum of two.
    for (const glm::ivec2& handle : {glm::ivec2(128, 150), glm::ivec2(176, 80)}) {
        hover(handle.x, handle.y);
        type(XEvents::kDelete);
    }
    EXPECT_EQ(map->editionCopy->points.size(), 2u) << "an outline keeps 2 vertices";
    // Two vertices enclose nothing, so ending the edition keeps the old outline.
    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 0));
    EXPECT_EQ(polygon->outline, outline);
    EXPECT_TRUE(nodeVisible(*map, kFirstPolygon));
}

TEST_F(ShapeEditionTest, AnOutlineDraggedIntoAFigureOfEightKeepsTheOldPolygon)
{
    draw({{80, 80}, {176, 80}, {176, 176}, {80, 176}}, XEvents::Shift);
    auto* polygon = shown<EditablePolygon>(*map, kFirstPolygon);
    ASSERT_NE(polygon, nullptr);
    const std::vector<glm::vec3> outline = polygon->outline;
    const std::vector<glm::vec3> mesh = polygon->meshVertices;

    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 2));
    // In the square (80,80), (176,80), (176,176), (80,176), moving the third corner to (60,160)
    // makes the edge from (176,80) meet the left edge x=80 at about y=146. The outline crosses
    // itself, so both the outline and the mesh are kept.
    drag({176, 176}, {60, 160});
    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 0));
    EXPECT_EQ(polygon->outline, outline);
    EXPECT_EQ(polygon->meshVertices, mesh);
    EXPECT_EQ(map->editionCopy, nullptr);
    EXPECT_TRUE(nodeVisible(*map, kFirstPolygon));
}

TEST_F(ShapeEditionTest, AnUnknownIdChangesNothing)
{
    draw({a, b}, 0);
    // An unknown id returns false and leaves the selection manager active; the new polyline stays
    // Selected, as drawn shapes are selected at once.
    EXPECT_FALSE(map->setEditionMode(RenderableId(true, 9, 9, 9, 9, 9), 2));
    EXPECT_EQ(map->activeEventManager, map->selectionManager.get());
    EXPECT_EQ(shown<EditablePolyline>(*map, kFirstPolyline)->state, Pickable::Selected);
}

TEST_F(ShapeEditionTest, TheOutlineCopysOwnIdEndsTheEditionItBelongsTo)
{
    // The copy is pickable: a dialog opened on it hands its id back. Ending
    // the edition destroys the copy, which must not be touched afterwards.
    struct Case {
        int mode;
        bool accepted;
    };
    // Each pass draws a new polygon, so added.back() is that pass's polygon. Modes 0 and 1 given
    // with the copy's id are accepted, and mode 2 is not; every case ends the edition.
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.mode);
        draw({{80, 80}, {176, 80}, {128, 150}}, XEvents::Shift);
        ASSERT_FALSE(added.empty());
        const RenderableId polygonId = added.back();
        ASSERT_TRUE(map->setEditionMode(polygonId, 2));
        ASSERT_NE(map->editionCopy, nullptr);
        const RenderableId copyId = map->editionCopy->id;

        EXPECT_EQ(map->setEditionMode(copyId, c.mode), c.accepted);
        EXPECT_EQ(map->editionCopy, nullptr);
        EXPECT_EQ(shown<EditablePolyline>(*map, copyId), nullptr);
        EXPECT_EQ(map->activeEventManager, map->selectionManager.get());
        EXPECT_TRUE(nodeVisible(*map, polygonId));
        // The polygon comes back Normal even for mode 1, because the copy, not the polygon, was
        // the one named.
        EXPECT_EQ(shown<EditablePolygon>(*map, polygonId)->state, Pickable::Normal);
    }
}

TEST_F(ShapeEditionTest, DeletingTheShapeUnderEditionEndsTheEdition)
{
    draw({{80, 80}, {176, 80}, {128, 150}}, XEvents::Shift);
    ASSERT_TRUE(map->setEditionMode(kFirstPolygon, 2));
    const RenderableId copyId = map->editionCopy->id;
    // The polygon's dialog deletes the selection while it is edited.
    map->deleteSelected();
    EXPECT_EQ(shown<EditablePolygon>(*map, kFirstPolygon), nullptr);
    EXPECT_EQ(shown<EditablePolyline>(*map, copyId), nullptr);
    EXPECT_EQ(map->activeEventManager, map->selectionManager.get());
    EXPECT_EQ(map->sceneContext->anchorNode->shape, nullptr);
    // The globe goes on: frames, hovers and a new edition.
    hover(128, 100);
    draw({a, b}, 0);
    EXPECT_TRUE(map->setEditionMode(added.back(), 2));
}
