/*
 * Drives the assembled viewer with sent mouse input and checks the "Display data" panel in two
 * ways. Dragging a row's name above the list must make that row first, lay it out first and give
 * it the highest z-index in the rendering model. Every pixel of the panel and of the timeline must
 * swallow a Control+right click, while the globe pixel just beside each edge must turn that click
 * into a drawing vertex. The helpers pointAt, drawsAt and showRows each run loop turns themselves,
 * so tests read widget positions only after those turns have run.
 */
#include "AssembledViewer.h"
#include "XEvents.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/ShapeDrawing.h"

#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiFixedSizeLabel.h"
#include "ui/widgets/NanoguiList.h"
#include "ui/widgets/NanoguiSortedList.h"

#include <nanogui/label.h>

#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

const VariableId kDrifters{2, 3, 1};
const VariableId kSwath{2, 4, 1};

// The "Display data" panel of the assembled viewer under real input.
class RenderingMenuInputTest : public AssembledViewer {
protected:
    void pointAt(int x, int y)
    {
        // Runs one loop turn after the move so the hover is seen before any press that follows.
        moveMouse(x, y);
        loopOnce();
    }
    // A Control+right click, the globe's drawing click; whether it became a vertex.
    bool drawsAt(int x, int y)
    {
        pointAt(x, y);
        // Moves the GLFW clock a second ahead before the press, so each press in a run of cases is
        // a second apart in the time the UI reads.
        glfwSetTime(glfwGetTime() + 1.0);
        XEvents::sendButtonAt(handle(), 3, true, x, y, XEvents::Control);
        XEvents::sendButtonAt(handle(), 3, false, x, y, XEvents::Control);
        loopOnce();
        // A vertex counts as drawn when the shape gained any point; clearing it right after keeps
        // every case starting from an empty shape.
        const bool drawn = !globe().map->shapeDrawing->points.empty();
        globe().map->shapeDrawing->clear();
        return drawn;
    }
    void showRows(const std::vector<VariableId>& ids)
    {
        for (const VariableId& id : ids)
            ASSERT_TRUE(engine().collectionsControl.model.setSelected(id, true, false));
        // Waits until each selected id has a row in the panel, failing the test if that never
        // happens.
        ASSERT_TRUE(loopUntil([&] {
            for (const VariableId& id : ids)
                if (rowOf(id) == nullptr)
                    return false;
            return true;
        }));
        // One more turn after the rows exist, before their positions are read.
        loopOnce();
    }
    // Child order of the rows widget is the order the panel shows.
    std::vector<nanogui::Widget*> rowsShown() { return tree().renderingMenu.control()->rows()->children(); }
};

TEST_F(RenderingMenuInputTest, ARowDroppedJustAboveTheFirstRowBecomesFirst)
{
    showRows({kSst, kSwath, kDrifters});
    // The first case moves kSst, so it must not already be first or the drop would prove nothing.
    ASSERT_NE(rowsShown().front(), rowOf(kSst));
    const NanoguiList& list = *tree().renderingMenu.control()->list();
    const int listTop = list.absolutePosition().y();
    const nanogui::Widget& title = *tree().renderingMenu.titleLabel();

    struct Case {
        const char* dropOn;
        VariableId moved;
        int y;
    };
    // Both targets lie above the first row, outside the list: 3 px above the list's top, and the
    // middle of the header's title. The second case moves kSwath above the kSst that the first
    // case put first.
    const Case cases[] = {
        {"the gap between the header and the list", kSst, listTop - 3},
        {"the title in the header", kSwath, title.absolutePosition().y() + title.height() / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dropOn);
        const nanogui::Widget& name = *rowOf(c.moved)->nameLabel();
        // The drag starts at the centre of the row's name label.
        const nanogui::Vector2i from = name.absolutePosition() + name.size() / 2;
        pointAt(from.x(), from.y());
        glfwSetTime(glfwGetTime() + 1.0);
        press(GLFW_MOUSE_BUTTON_LEFT);
        loopOnce();
        // Moves up in 10 px steps, then to the exact target. For example, from y 250 to 97 the
        // moves land on 240, 230 … 100, then 97.
        for (int y = from.y() - 10; y > c.y; y -= 10)
            pointAt(from.x(), y);
        pointAt(from.x(), c.y);
        release(GLFW_MOUSE_BUTTON_LEFT);
        loopOnce();
        // Two turns after the release, so the reorder and the layout it causes are both done
        // before checking.
        loopOnce();
        const std::vector<nanogui::Widget*> shown = rowsShown();
        ASSERT_GE(shown.size(), 3u);
        EXPECT_EQ(shown.front(), rowOf(c.moved));
        EXPECT_LT(shown[0]->position().y(), shown[1]->position().y()) << "laid out first";
        const float moved = rowOf(c.moved)->zIndex();
        // The row's z-index and the model's value for that collection must agree.
        EXPECT_EQ(engine().renderingControl.model.collectionCfg(c.moved)->zIndex, moved);
        // The moved row must lie above every other row, not just the one it passed.
        for (size_t i = 1; i < shown.size(); ++i)
            EXPECT_GT(moved, dynamic_cast<NanoguiRenderingWidget*>(shown[i])->zIndex()) << "row " << i;
        // Dragging a row must not drag the pane that holds it.
        EXPECT_EQ(tree().renderingMenu.pane()->position(), nanogui::Vector2i(20, 100)) << "the pane stays";
    }
}

// Every pixel a panel draws takes the click, its edges included, and the
// globe beside it gets its own; zoomed in, the globe fills the window.
TEST_F(RenderingMenuInputTest, APanelsEdgesTakeTheClickAndThePixelsBesideThemDraw)
{
    // Zoomed in at 800×600 so the globe fills the window and every pixel beside the panel is
    // globe.
    ASSERT_TRUE(resizeTo(800, 600));
    for (int i = 0; i < 5; ++i)
        globe().zoomIn();
    loopOnce();
    const nanogui::Vector2i pane = tree().renderingMenu.pane()->absolutePosition();
    const nanogui::Vector2i size = tree().renderingMenu.pane()->size();
    const int timelineTop = tree().timeline->absolutePosition().y();

    struct Case {
        const char* where;
        int x;
        int y;
        bool drawn;
    };
    // Edge cases sit on the panel's outermost pixels (x + width − 1, y + height − 1) and must not
    // draw. The globe cases sit one pixel outside (x − 1, x + width, y − 1, y + height) and must
    // draw.
    const Case cases[] = {
        {"the panel's top-left pixel", pane.x(), pane.y(), false},
        {"the panel's top row", pane.x() + 180, pane.y(), false},
        {"the panel's second row", pane.x() + 180, pane.y() + 1, false},
        {"the panel's left column", pane.x(), pane.y() + 150, false},
        {"the panel's right column", pane.x() + size.x() - 1, pane.y() + 150, false},
        {"the panel's bottom row", pane.x() + 180, pane.y() + size.y() - 1, false},
        {"the timeline's top row", 400, timelineTop, false},
        {"the globe above the panel", pane.x() + 180, pane.y() - 1, true},
        {"the globe left of the panel", pane.x() - 1, pane.y() + 150, true},
        {"the globe right of the panel", pane.x() + size.x(), pane.y() + 150, true},
        {"the globe below the panel", pane.x() + 180, pane.y() + size.y(), true},
        {"the globe above the timeline", 400, timelineTop - 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        EXPECT_EQ(drawsAt(c.x, c.y), c.drawn);
    }
}

} // namespace
} // namespace AppTests
