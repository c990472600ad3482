#include "WidgetScreen.h"

#include "ui/widgets/NanoguiDraggablePane.h"

#include <nanogui/button.h>

#include <GLFW/glfw3.h>

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiDraggablePane;

class NanoguiDraggablePaneTest : public WidgetScreen {
protected:
    void SetUp() override
    {
        WidgetScreen::SetUp();
        pane = new NanoguiDraggablePane(&screen());
        pane->setPosition({100, 100});
        pane->setFixedSize({200, 100});
        screen().performLayout();
    }

    NanoguiDraggablePane* pane = nullptr;
};

TEST_F(NanoguiDraggablePaneTest, DraggedByItsHeaderOrAnywhereWithoutOne)
{
    struct Case {
        int header;
        int pressY; // below the pane's top edge
        bool moves;
    };
    const Case cases[] = {{0, 80, true}, {24, 10, true}, {24, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "header " << c.header << ", press at " << c.pressY);
        pane->setPosition({100, 100});
        pane->setHeaderHeight(c.header);
        drag(150, 100 + c.pressY, 200, 120 + c.pressY);
        EXPECT_EQ(pane->position(), c.moves ? nanogui::Vector2i(150, 120) : nanogui::Vector2i(100, 100));
        EXPECT_FALSE(pane->dragging());
    }
}

TEST_F(NanoguiDraggablePaneTest, StopsAtTheScreenEdges)
{
    drag(150, 150, 900, 150, 8);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(640 - 200, 100));
    drag(500, 150, -300, 150, 8);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(0, 100));
}

TEST_F(NanoguiDraggablePaneTest, APressOnAButtonInsideWorksTheButtonAndStartsNoDrag)
{
    int pushed = 0;
    auto* button = new nanogui::Button(pane, "ok");
    button->setFixedSize({60, 30});
    button->setCallback([&] { ++pushed; });
    pane->setRelayout(true);
    frame();
    const nanogui::Vector2i centre = button->absolutePosition() + nanogui::Vector2i(30, 15);
    moveTo(centre.x(), centre.y());
    press();
    EXPECT_FALSE(pane->dragging());
    moveTo(centre.x() + 20, centre.y() + 5);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(100, 100));
    moveTo(centre.x(), centre.y());
    release();
    EXPECT_EQ(pushed, 1);
}

TEST_F(NanoguiDraggablePaneTest, TakesPressesAndScrollsButNotMotionWithoutADrag)
{
    moveTo(150, 150);
    EXPECT_FALSE(screen().cursorPosCallbackEvent(171, 162));
    EXPECT_TRUE(screen().scrollCallbackEvent(0, 1));
    EXPECT_TRUE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 0));
    EXPECT_TRUE(screen().mouseButtonCallbackEvent(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 0));
    // A drag needs the left button.
    EXPECT_EQ(pane->position(), nanogui::Vector2i(100, 100));
}

TEST_F(NanoguiDraggablePaneTest, KeysGoToItsCallbacksOnlyWhenSet)
{
    click(150, 150); // focuses the pane
    EXPECT_FALSE(screen().keyCallbackEvent(GLFW_KEY_ESCAPE, 9, GLFW_PRESS, 0));
    EXPECT_FALSE(screen().charCallbackEvent('a'));

    std::vector<int> keys;
    std::vector<int> chars;
    pane->setKeyCallback([&](int key, int, int action, int) {
        keys.push_back(key);
        keys.push_back(action);
        return true;
    });
    pane->setCharCallback([&](int codepoint) {
        chars.push_back(codepoint);
        return true;
    });
    EXPECT_TRUE(screen().keyCallbackEvent(GLFW_KEY_ESCAPE, 9, GLFW_PRESS, 0));
    EXPECT_TRUE(screen().charCallbackEvent('a'));
    EXPECT_EQ(keys, (std::vector<int>{GLFW_KEY_ESCAPE, GLFW_PRESS}));
    EXPECT_EQ(chars, (std::vector<int>{'a'}));
}

TEST_F(NanoguiDraggablePaneTest, DrawsItsBackgroundAndHeader)
{
    pane->setHeaderHeight(24);
    frame({255, 255, 255});
    EXPECT_TRUE(near(pixel(150, 110), {36, 36, 36}));   // (30, 30, 30, 235) over the background
    EXPECT_TRUE(near(pixel(150, 150), {105, 105, 105})); // (0, 0, 0, 150) over white
    EXPECT_TRUE(near(pixel(150, 210), {255, 255, 255}));
}

} // namespace
} // namespace WidgetTests
