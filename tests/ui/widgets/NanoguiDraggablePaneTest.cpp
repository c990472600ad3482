/*
 * Tests a pane that moves with a left-button drag, either anywhere on it or only from a header
 * strip of set height. It stays within the screen edges and leaves presses on child buttons to
 * those buttons. It passes keys to optional callbacks and draws a background and a header. The
 * fixture places a 200 x 100 pane at (100, 100), and below records what passes beneath it.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiDraggablePane.h"

#include <nanogui/button.h>

#include <GLFW/glfw3.h>

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiDraggablePane;

class NanoguiDraggablePaneTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        pane = new NanoguiDraggablePane(screen.get());
        pane->setPosition({100, 100});
        pane->setFixedSize({200, 100});
        layout();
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
    // With header 0, a press anywhere drags. With header 24, a press 10 below the top is in the
    // header and drags, and a press 30 below is not.
    const Case cases[] = {{0, 80, true}, {24, 10, true}, {24, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "header " << c.header << ", press at " << c.pressY);
        pane->setPosition({100, 100});
        pane->setHeaderHeight(c.header);
        dragAt(150, 100 + c.pressY, 200, 120 + c.pressY);
        // Each drag moves by (50, 20), so a moved pane ends at (150, 120).
        EXPECT_EQ(pane->position(), c.moves ? nanogui::Vector2i(150, 120) : nanogui::Vector2i(100, 100));
        EXPECT_FALSE(pane->dragging());
    }
}

TEST_F(NanoguiDraggablePaneTest, StopsAtTheScreenEdges)
{
    // Dragging far right clamps x to kWidth - 200, where the right edge meets the screen edge.
    // Dragging past the left edge clamps x to 0.
    dragAt(150, 150, 1000, 150);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(kWidth - 200, 100));
    dragAt(kWidth - 100, 150, -300, 150);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(0, 100));
}

TEST_F(NanoguiDraggablePaneTest, APressOnAButtonInsideWorksTheButtonAndStartsNoDrag)
{
    int pushed = 0;
    auto* button = new nanogui::Button(pane, "ok");
    button->setFixedSize({60, 30});
    button->setCallback([&] { ++pushed; });
    // The relayout and the frame give the button its place inside the pane before its position is
    // read.
    pane->setRelayout(true);
    frame();
    // The centre of the 60 x 30 button.
    const nanogui::Vector2i centre = button->absolutePosition() + nanogui::Vector2i(30, 15);
    pointAt(centre.x(), centre.y());
    pressApart();
    EXPECT_FALSE(pane->dragging());
    // Moving while pressed on the button leaves the pane in place.
    pointAt(centre.x() + 20, centre.y() + 5);
    EXPECT_EQ(pane->position(), nanogui::Vector2i(100, 100));
    pointAt(centre.x(), centre.y());
    // Releasing over the button completes its click.
    releaseHere();
    EXPECT_EQ(pushed, 1);
}

TEST_F(NanoguiDraggablePaneTest, TakesPressesAndScrollsButNotMotionWithoutADrag)
{
    const int moves = below.cursorMoves;
    pointAt(150, 150);
    pointAt(170, 160);
    // Each of the two cursor moves is passed below when no drag is running.
    EXPECT_EQ(below.cursorMoves, moves + 2);
    scroll(true);
    dragAt(170, 160, 220, 180);
    clickAt(170, 160, GLFW_MOUSE_BUTTON_RIGHT);
    // The scroll, the drag and the right click are all taken, so nothing reaches below.
    EXPECT_TRUE(below.seen.empty());
    // The left drag moved it; the right button does not.
    EXPECT_EQ(pane->position(), nanogui::Vector2i(150, 120));
}

TEST_F(NanoguiDraggablePaneTest, KeysGoToItsCallbacksOnlyWhenSet)
{
    clickAt(150, 150); // focuses the pane
    tapKey("Escape");
    type("a");
    // Without callbacks, the key and char events for Escape and a all pass below.
    EXPECT_EQ(below.seen, (std::vector<std::string>{"key 256 1", "key 256 0", "key 65 1", "char 97 0", "key 65 0"}));
    below.seen.clear();

    std::vector<int> keys;
    std::vector<int> chars;
    // Callbacks that return true take the events, so nothing reaches below.
    pane->setKeyCallback([&](int key, int, int action, int) {
        keys.push_back(key);
        keys.push_back(action);
        return true;
    });
    pane->setCharCallback([&](int codepoint) {
        chars.push_back(codepoint);
        return true;
    });
    tapKey("Escape");
    type("a");
    EXPECT_TRUE(below.seen.empty());
    EXPECT_EQ(keys, (std::vector<int>{GLFW_KEY_ESCAPE, GLFW_PRESS, GLFW_KEY_ESCAPE, GLFW_RELEASE, GLFW_KEY_A,
                                      GLFW_PRESS, GLFW_KEY_A, GLFW_RELEASE}));
    EXPECT_EQ(chars, (std::vector<int>{'a'}));
}

TEST_F(NanoguiDraggablePaneTest, DrawsItsBackgroundAndHeader)
{
    pane->setHeaderHeight(24);
    Shot frame = shot({255, 255, 255});
    EXPECT_TRUE(near(frame.at(150, 110), {36, 36, 36}));   // (30, 30, 30, 235) over the background
    EXPECT_TRUE(near(frame.at(150, 150), {105, 105, 105})); // (0, 0, 0, 150) over white
    EXPECT_TRUE(near(frame.at(150, 210), {255, 255, 255}));
}

} // namespace
} // namespace WidgetTests
