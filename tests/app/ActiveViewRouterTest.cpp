/*
 * Drives the fully assembled viewer with synthetic keys and clicks to check where Escape, popups
 * and drawing gestures are routed. The helpers wrap each gesture in loopOnce turns, so the
 * application handles it before the test reads any state. drawnPoints reads the shape still being
 * drawn, and userShapes counts what the local index holds. Each test first reaches its state by
 * drawing on the ocean of the home view and finishing the shape with Return, or by showing the sea
 * surface temperature at a fixed datetime and opening its palette.
 */
#include "AssembledViewer.h"
#include "XEvents.h"
#include "support/ClipboardLock.h"

#include "globe/MapMain.h"
#include "globe/MapRenderer.h"
#include "globe/SelectionManager.h"
#include "globe/ShapeDrawing.h"
#include "ui/views/NanoguiAdvancedRenderingControl.h"
#include "ui/views/NanoguiPolygonDialog.h"
#include "ui/views/NanoguiPolylineDialog.h"
#include "ui/views/NanoguiRenderingControl.h"
#include "ui/views/NanoguiRenderingWidget.h"
#include "ui/views/NanoguiTimeline.h"
#include "ui/widgets/NanoguiAnchored.h"
#include "ui/widgets/NanoguiDatetimeBox.h"
#include "ui/widgets/NanoguiDraggablePane.h"
#include "ui/widgets/NanoguiHColorbar.h"
#include "ui/widgets/NanoguiNumberBox.h"
#include "ui/widgets/NanoguiSideMenu.h"

#include <nanogui/button.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace AppTests {
namespace {

using namespace Vorlanex;

// Escape, popups and drawing clicks on the assembled viewer, with real keys
// and buttons.
class ActiveViewRouterTest : public AssembledViewer {
protected:
    void controlRightClick(int x, int y)
    {
        // The pointer is moved and a turn runs first, so the move is handled before the button
        // arrives.
        moveMouse(x, y);
        loopOnce();
        // X button 3 is the right button; the press and the release both carry the Control
        // modifier.
        XEvents::sendButtonAt(handle(), 3, true, x, y, XEvents::Control);
        XEvents::sendButtonAt(handle(), 3, false, x, y, XEvents::Control);
        loopOnce();
    }
    void escape()
    {
        tapKey("Escape");
        loopOnce();
    }
    // Middle clicks in the ocean of the home view, clear of every panel.
    void drawVertices(const std::vector<std::pair<int, int>>& points)
    {
        for (const auto& [x, y] : points)
            clickAt(x, y, GLFW_MOUSE_BUTTON_MIDDLE);
    }
    size_t drawnPoints() { return globe().map->shapeDrawing->points.size(); }
    size_t userShapes()
    {
        size_t count = 0;
        // Counts every entry the visit reaches in the engine's local index, where finished shapes
        // end up.
        engine().localIndex.index.visit([&](const auto&) {
            ++count;
            return true;
        });
        return count;
    }
};

TEST_F(ActiveViewRouterTest, EscapeDropsTheShapeBeingDrawnAfterAWindowWasClosedWithItsCross)
{
    NanoguiContextualMenu& menu = tree().contextualMenu;
    drawVertices({{600, 330}, {720, 330}});
    tapKey("Return");
    // Two vertices and Return finish a polyline and open its window.
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible() && menu.polylineDialog->visible(); }));
    clickOn(*menu.closeButton);
    ASSERT_FALSE(menu.pane->visible());
    // Closing the window with its cross keeps the shape, so there is one user shape.
    ASSERT_EQ(userShapes(), 1u);

    // One vertex, Escape, one vertex, Enter: a single vertex makes no polyline.
    drawVertices({{600, 420}});
    ASSERT_EQ(drawnPoints(), 1u);
    escape();
    EXPECT_EQ(drawnPoints(), 0u);
    drawVertices({{720, 420}});
    tapKey("Return");
    loopOnce();
    // Still one shape: Escape dropped the first vertex, so Return had only one vertex and made
    // nothing.
    EXPECT_EQ(userShapes(), 1u);
    EXPECT_FALSE(menu.pane->visible());
}

TEST_F(ActiveViewRouterTest, EscapeClosesThePolygonWindowWhereverTheLastClickWas)
{
    NanoguiContextualMenu& menu = tree().contextualMenu;
    drawVertices({{600, 330}, {720, 330}, {720, 430}, {600, 430}});
    // Return with the flag set closes the four vertices into a polygon, so the polygon dialog
    // opens.
    tapKey("Return", true);
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible() && menu.polygonDialog->visible(); }));

    // A click in the side menu takes the keyboard focus there.
    const nanogui::Vector2i side = tree().sideMenu->absolutePosition() + nanogui::Vector2i(160, 200);
    clickAt(side.x(), side.y());
    // The pane has lost focus, so Escape must reach it by some other route.
    ASSERT_FALSE(menu.pane->focused());
    moveMouse(500, 300);
    escape();
    EXPECT_FALSE(menu.pane->visible());
    // Closing also clears the selection and hands the mouse and keys back to the globe.
    EXPECT_EQ(globe().map->selectionManager->selected, nullptr);
    EXPECT_TRUE(globe().mouseEnabled);
    EXPECT_TRUE(globe().keysEnabled);
    // Nothing left to close: Escape goes on to the globe.
    escape();
    EXPECT_FALSE(menu.pane->visible());
}

TEST_F(ActiveViewRouterTest, DrawingClicksWhileAWindowHoldsTheGlobeSaySoAndAddNoVertex)
{
    NanoguiContextualMenu& menu = tree().contextualMenu;
    drawVertices({{600, 330}, {720, 330}, {720, 430}, {600, 430}});
    tapKey("Return", true);
    ASSERT_TRUE(loopUntil([&] { return menu.pane->visible() && menu.polygonDialog->visible(); }));
    // Height before any hint, compared against the height after each gesture.
    const int paneHeight = menu.pane->height();

    struct Case {
        const char* gesture;
        std::function<void()> click;
    };
    // Both drawing gestures, aimed at a point on the globe clear of the window.
    const Case cases[] = {
        {"middle click", [&] { clickAt(450, 250, GLFW_MOUSE_BUTTON_MIDDLE); }},
        {"Control + right click", [&] { controlRightClick(450, 250); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gesture);
        c.click();
        EXPECT_EQ(drawnPoints(), 0u);
        ASSERT_NE(menu.drawingHint, nullptr);
        EXPECT_TRUE(menu.drawingHint->visible());
        EXPECT_EQ(menu.drawingHint->caption(), NanoguiContextualMenu::drawingHintText);
        EXPECT_GT(menu.pane->height(), paneHeight) << "the window grows to show it";
        // The window must take the gesture rather than let it be logged as uncaptured.
        EXPECT_FALSE(log.contains("Mouse button event not captured"));
    }

    // Closed, the globe draws again; the next window opens without the hint.
    escape();
    ASSERT_FALSE(menu.pane->visible());
    // With the window closed, the same middle click adds a vertex.
    drawVertices({{450, 250}});
    EXPECT_EQ(drawnPoints(), 1u);
    escape();
    EXPECT_EQ(drawnPoints(), 0u);
    // Picks the polygon drawn above, whose corners span 600..720 by 330..430, to reopen its
    // window.
    ASSERT_TRUE(pickAt(660, 380));
    EXPECT_FALSE(menu.drawingHint->visible());
}

TEST_F(ActiveViewRouterTest, ThePalettesColourChooserClosesOnEscapeAndOnAClickElsewhere)
{
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    // Waits until the field is shown, so that its row exists in the rendering control.
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    auto& rows = engine().renderingControl.widgets();
    ASSERT_EQ(rows.count(kSst), 1u);
    auto* row = dynamic_cast<NanoguiRenderingWidget*>(rows.at(kSst));
    ASSERT_NE(row, nullptr);
    NanoguiAdvancedRenderingControl& palette = *tree().palette;
    clickOn(*row->settingsButton());
    ASSERT_TRUE(palette.visible());
    NanoguiAnchored& chooser = *palette.chooserPopup();

    struct Case {
        const char* closing;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Escape", [&] { escape(); }},
        {"a click on the globe", [&] { clickAt(700, 300); }},
        {"a click on the timeline", [&] { clickOn(*tree().timeline->datetimeBox()); }},
        {"a click on the bar", [&] { clickOn(*palette.colorbar()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        // Each case reopens the chooser with a right click on the colour bar before closing it
        // another way.
        clickOn(*palette.colorbar(), GLFW_MOUSE_BUTTON_RIGHT);
        ASSERT_TRUE(chooser.visible());
        c.act();
        EXPECT_FALSE(chooser.visible());
    }
    // A click inside it keeps it open.
    clickOn(*palette.colorbar(), GLFW_MOUSE_BUTTON_RIGHT);
    // 10 and 8 pixels in from the chooser's top-left corner, which is inside it.
    clickAt(chooser.absolutePosition().x() + 10, chooser.absolutePosition().y() + 8);
    EXPECT_TRUE(chooser.visible());
}

TEST_F(ActiveViewRouterTest, CopyAndPasteWorkInTheTextEntriesOfThePanels)
{
    TestSupport::ClipboardLock clipboardLock;
    engine().timeline.model.setDatetime(kMarch7Noon, false);
    RenderableId shown;
    ASSERT_TRUE(showOnGlobe(kSst, shown));
    auto* row = dynamic_cast<NanoguiRenderingWidget*>(engine().renderingControl.widgets().at(kSst));
    ASSERT_NE(row, nullptr);
    clickOn(*row->settingsButton());
    NanoguiAdvancedRenderingControl& palette = *tree().palette;
    ASSERT_TRUE(palette.visible());
    NanoguiDatetimeBox& datetime = *tree().timeline->datetimeBox();

    // Copied from the datetime box.
    glfwSetClipboardString(handle(), "");
    clickOn(datetime);
    ASSERT_TRUE(datetime.focused());
    // The third argument holds Control: Control+A, then Control+C.
    tapKey("a", false, true);
    tapKey("c", false, true);
    loopOnce();
    const char* copied = glfwGetClipboardString(handle());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::string(copied), datetime.editedText());
    EXPECT_FALSE(glfwWindowShouldClose(handle())) << "Control+A in an entry selects, never closes";

    // Pasted over the whole minimum, then cut from it.
    glfwSetClipboardString(handle(), "12.5");
    NanoguiNumberBox& minimum = *palette.minBox();
    clickOn(minimum);
    ASSERT_TRUE(minimum.focused());
    tapKey("a", false, true);
    // Control+V replaces the selected text, and Return then commits it.
    tapKey("v", false, true);
    loopOnce();
    tapKey("Return");
    loopOnce();
    EXPECT_DOUBLE_EQ(minimum.value(), 12.5);
    EXPECT_TRUE(minimum.validFormat());
    clickOn(minimum);
    tapKey("a", false, true);
    tapKey("x", false, true);
    loopOnce();
    // Control+X puts the cut value back on the clipboard.
    EXPECT_EQ(std::string(glfwGetClipboardString(handle())), "12.5");
}

} // namespace
} // namespace AppTests
