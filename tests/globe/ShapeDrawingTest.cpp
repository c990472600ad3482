// Drawing user shapes with the mouse and the keyboard, through the real
// window's input chain.
#include "ShapeWindowFixture.h"
#include "XEvents.h"

#include "globe/EditablePolygon.h"
#include "globe/EditablePolyline.h"
#include "globe/SceneContext.h"
#include "globe/SceneGraph.h"
#include "globe/SelectionManager.h"

using namespace ShapeTests;
using Vorlanex::RenderableId;

namespace {

const std::array<int, 3> kGreen{0, 255, 0};
const std::array<int, 3> kRed{255, 0, 0};
const std::array<int, 3> kYellow{255, 255, 0};

Pickable* shown(MapMain& map, const RenderableId& id)
{
    Pickable* entity = nullptr;
    SceneGraph::findNode(map.sceneContext->index, id, entity);
    return entity;
}

RenderableId withGranule(RenderableId id, uint64_t granule)
{
    id.granuleId = granule;
    return id;
}

} // namespace

TEST_F(ShapeWindowTest, MiddleReleasesOverTheGlobeAddVerticesAndEnterMakesASelectedPolyline)
{
    click(2, 90, 128);
    // A press alone adds nothing, and neither does a release off the globe.
    moveTo(166, 128);
    XEvents::sendButtonAt(window.glfwWindow(), 2, true, 166, 128);
    window.frame();
    EXPECT_EQ(map->shapeDrawing->points.size(), 1u);
    XEvents::sendButtonAt(window.glfwWindow(), 2, false, 166, 128);
    window.frame();
    click(2, 2, 2);
    ASSERT_EQ(map->shapeDrawing->points.size(), 2u);
    EXPECT_LT(glm::distance(map->shapeDrawing->points[0], globePoint(90, 128)), 1e-4f);
    EXPECT_LT(glm::distance(map->shapeDrawing->points[1], globePoint(166, 128)), 1e-4f);
    // The segment is drawn while the shape is being made.
    const glm::ivec2 middle = arcMiddle(90, 128, 166, 128);
    EXPECT_TRUE(colourNear(middle.x, middle.y, kGreen));

    type(XEvents::kReturn);
    EXPECT_TRUE(map->shapeDrawing->points.empty());
    ASSERT_EQ(added, std::vector<RenderableId>{kFirstPolyline});
    auto* polyline = dynamic_cast<EditablePolyline*>(shown(*map, kFirstPolyline));
    ASSERT_NE(polyline, nullptr);
    EXPECT_EQ(polyline->points.size(), 2u);
    EXPECT_FALSE(polyline->closed);
    EXPECT_EQ(polyline->flags, uint64_t{Pickable::PickableFlag | Pickable::Deletable});
    // Selected at once: the selection callback hears of it and it shows yellow.
    EXPECT_EQ(polyline->state, Pickable::Selected);
    EXPECT_EQ(map->selectionManager->selected, polyline);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], std::make_pair(kFirstPolyline, true));
    EXPECT_TRUE(colourNear(middle.x, middle.y, kYellow));
}

TEST_F(ShapeWindowTest, ControlRightReleasesAddVerticesToo)
{
    click(3, 100, 100, XEvents::Control);
    click(3, 150, 150);
    click(3, 150, 100, XEvents::Control);
    EXPECT_EQ(map->shapeDrawing->points.size(), 2u);
}

TEST_F(ShapeWindowTest, TheRubberBandFollowsTheCursorAndTurnsTheSegmentItWouldCrossRed)
{
    // A, B then C: segment 0 along the top, segment 1 down to the left.
    click(2, 80, 80);
    click(2, 176, 80);
    click(2, 80, 176);
    const glm::ivec2 top = arcMiddle(80, 80, 176, 80);
    const glm::ivec2 diagonal = arcMiddle(176, 80, 80, 176);
    const glm::ivec2 bottom = arcMiddle(80, 176, 176, 176);
    moveTo(176, 176);
    EXPECT_TRUE(colourNear(top.x, top.y, kGreen));
    // The band from C to the cursor runs along the bottom.
    EXPECT_TRUE(colourNear(bottom.x, bottom.y, kGreen));

    // Now it crosses segment 0; segment 1, which it starts from, is never tested.
    moveTo(128, 30);
    EXPECT_TRUE(colourNear(top.x, top.y, kRed));
    EXPECT_FALSE(colourNear(top.x, top.y, kGreen, 1));
    EXPECT_TRUE(colourNear(diagonal.x, diagonal.y, kGreen));
    EXPECT_FALSE(colourNear(bottom.x, bottom.y, kGreen)) << "the band left the bottom";

    moveTo(176, 176);
    EXPECT_TRUE(colourNear(top.x, top.y, kGreen));
    EXPECT_FALSE(colourNear(top.x, top.y, kRed, 1));
}

TEST_F(ShapeWindowTest, EscapeAbandonsTheShape)
{
    click(2, 80, 128);
    click(2, 176, 128);
    const glm::ivec2 middle = arcMiddle(80, 128, 176, 128);
    ASSERT_TRUE(colourNear(middle.x, middle.y, kGreen));
    type(XEvents::kEscape);
    EXPECT_TRUE(map->shapeDrawing->points.empty());
    EXPECT_FALSE(colourNear(middle.x, middle.y, kGreen));
    type(XEvents::kReturn);
    EXPECT_TRUE(added.empty());
}

TEST_F(ShapeWindowTest, ShiftEnterMakesASelectedPolygonOverItsArea)
{
    const std::array<int, 3> bare = pixel(128, 120);
    const std::array<int, 3> outside = pixel(40, 128);
    click(2, 80, 80);
    click(2, 176, 80);
    click(2, 128, 176);
    type(XEvents::kReturn, XEvents::Shift);

    ASSERT_EQ(added, std::vector<RenderableId>{kFirstPolygon});
    auto* polygon = dynamic_cast<EditablePolygon*>(shown(*map, kFirstPolygon));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->outline.size(), 3u);
    EXPECT_EQ(polygon->state, Pickable::Selected);
    EXPECT_EQ(picks.back(), std::make_pair(kFirstPolygon, true));
    // Yellow at 0.7 over the red square of the globe.
    const std::array<int, 3> inside = pixel(128, 120);
    EXPECT_NE(inside, bare);
    EXPECT_NEAR(inside[0], 255, 8);
    EXPECT_NEAR(inside[1], 178, 8);
    EXPECT_NEAR(inside[2], 0, 8);
    EXPECT_EQ(pixel(40, 128), outside);

    // Its group is collection level, apart from the polygon's own id.
    RenderableId group(false, 1, 1, 0, 0, 0);
    ASSERT_TRUE(map->sceneGraph->nodeIndex.find(group));
    EXPECT_NE(*map->sceneGraph->nodeIndex.find(group), *map->sceneGraph->nodeIndex.find(kFirstPolygon));

    // The next shape, of either kind, takes the next granule id.
    click(2, 60, 200);
    click(2, 90, 220);
    type(XEvents::kReturn);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], withGranule(kFirstPolyline, 2));
    EXPECT_EQ(picks.back(), std::make_pair(withGranule(kFirstPolyline, 2), true));
    EXPECT_EQ(polygon->state, Pickable::Normal) << "the new shape took the selection";
}

TEST_F(ShapeWindowTest, ShapesWithTooFewPointsOrACrossingOrFlatOutlineAreRefused)
{
    struct Case {
        const char* name;
        std::vector<glm::ivec2> clicks;
        unsigned modifiers;
        const char* line;
        size_t left; // points kept after the key
    };
    const std::vector<Case> cases = {
        {"polyline of one point", {{100, 100}}, 0, "A polyline needs at least 2 points, it has 1", 1},
        {"polygon of two points", {{100, 100}, {150, 100}}, XEvents::Shift,
         "A polygon needs at least 3 points, it has 2", 0},
        // The closing edge crosses the first one: a bow tie.
        {"crossing polygon", {{80, 80}, {176, 176}, {176, 80}, {80, 176}}, XEvents::Shift,
         "Polygon refused: its outline crosses itself", 0},
        {"polygon of one point", {{100, 100}, {100, 100}, {100, 100}}, XEvents::Shift,
         "Polygon refused: its outline encloses no area", 0},
        // The row through the view's centre is a great circle.
        {"polygon along a line", {{60, 128}, {128, 128}, {200, 128}}, XEvents::Shift,
         "Polygon refused: its outline encloses no area", 0},
    };
    // The application hears why a polygon was dropped; a polyline short of
    // points is kept for more.
    std::vector<std::string> refusals;
    map->setShapeRefusedCallback([&refusals](const std::string& why) { refusals.push_back(why); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(XEvents::kEscape);
        refusals.clear();
        for (const glm::ivec2& at : c.clicks)
            click(2, at.x, at.y);
        type(XEvents::kReturn, c.modifiers);
        EXPECT_TRUE(log.contains(c.line, "info"));
        EXPECT_EQ(map->shapeDrawing->points.size(), c.left);
        EXPECT_TRUE(added.empty());
        EXPECT_EQ(refusals, c.left == 0 ? std::vector<std::string>{c.line} : std::vector<std::string>{});
    }
    // A polyline may cross itself.
    type(XEvents::kReturn);
    type(XEvents::kEscape);
    for (const glm::ivec2& at : cases[2].clicks)
        click(2, at.x, at.y);
    type(XEvents::kReturn);
    EXPECT_EQ(added.size(), 1u);
}

TEST_F(ShapeWindowTest, DeleteRemovesTheSelectedShapeAndTellsTheApplication)
{
    click(2, 80, 80);
    click(2, 176, 80);
    click(2, 128, 176);
    type(XEvents::kReturn, XEvents::Shift);
    ASSERT_NE(shown(*map, kFirstPolygon), nullptr);

    type(XEvents::kDelete);
    EXPECT_EQ(shown(*map, kFirstPolygon), nullptr);
    EXPECT_EQ(removed, std::vector<RenderableId>{kFirstPolygon});
    EXPECT_EQ(picks.back(), std::make_pair(kFirstPolygon, false));
    EXPECT_EQ(map->selectionManager->selected, nullptr);
}
