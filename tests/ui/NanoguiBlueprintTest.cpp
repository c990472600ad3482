/*
 * Tests NanoguiBlueprint, the frame the factory puts on the screen for a component, and the
 * NanoguiResizeHandle at its bottom right corner. setGeometry stores four layout texts as written,
 * and setComponent binds a component and places it from those texts against the screen, bringing
 * out-of-range results back onto it. showFrame swaps which of frame and component is shown. While
 * liveEdit is on, dragging the frame with the left button moves it within the screen and dragging
 * the handle resizes it within the screen and the minimum, both setting modified; the component is
 * not moved by these drags.
 */
#include "SampleComponent.h"
#include "UIFixture.h"

#include "ui/NanoguiBlueprint.h"
#include "ui/NanoguiBlueprintFactory.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using UITestSupport::kHeight;
using UITestSupport::kWidth;
using UITestSupport::SampleComponent;
using Vorlanex::NanoguiBlueprint;
using Vorlanex::NanoguiResizeHandle;

namespace {

class NanoguiBlueprintTest : public UITestSupport::UIFixture {
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Without a parent, create returns nullptr, as the first test checks.
        factory.parent = screen.get();
    }

    // A blueprint as the UI root makes it, bound to a new component.
    NanoguiBlueprint* place(const std::string& x, const std::string& y, const std::string& width,
                            const std::string& height, const std::string& minWidth = "",
                            const std::string& minHeight = "", bool resizable = true, bool movable = true)
    {
        component = new SampleComponent(screen.get(), resizable, movable);
        auto* blueprint = dynamic_cast<NanoguiBlueprint*>(factory.create(resizable, movable));
        blueprint->setGeometry(x, y, width, height);
        blueprint->setMinSize(minWidth, minHeight);
        blueprint->setComponent(component);
        return blueprint;
    }

    // Live edit as its toggle starts it.
    void startEditing(NanoguiBlueprint* blueprint)
    {
        // The flag and the shown frame, the two things the editor's toggle sets.
        blueprint->liveEdit = true;
        blueprint->showFrame(true);
        frame();
    }

    static nanogui::Vector2i centre(const nanogui::Widget* widget)
    {
        return widget->absolutePosition() + widget->size() / 2;
    }

    Vorlanex::NanoguiBlueprintFactory factory;
    SampleComponent* component = nullptr;
};

TEST_F(NanoguiBlueprintTest, FactoryMakesHiddenFramesAndHandlesOnTheScreen)
{
    // A factory with no parent makes no frame at all.
    std::unique_ptr<Vorlanex::IBlueprint> none(Vorlanex::NanoguiBlueprintFactory().create(true, true));
    EXPECT_EQ(none, nullptr) << "a frame needs a parent";

    // create takes (resizable, movable): only a resizable frame gets a handle.
    auto* resizable = dynamic_cast<NanoguiBlueprint*>(factory.create(true, false));
    auto* fixed = dynamic_cast<NanoguiBlueprint*>(factory.create(false, true));
    ASSERT_NE(resizable, nullptr);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(resizable->parent(), screen.get());
    ASSERT_NE(resizable->handle(), nullptr);
    EXPECT_EQ(resizable->handle()->parent(), screen.get());
    EXPECT_EQ(resizable->handle()->size(), nanogui::Vector2i(20, 20));
    // nanogui draws children in order, so the higher index puts the handle on top of its frame's
    // corner.
    EXPECT_GT(screen->childIndex(resizable->handle()), screen->childIndex(resizable)) << "handle above its frame";
    EXPECT_EQ(fixed->handle(), nullptr);
    EXPECT_FALSE(resizable->movable());
    EXPECT_FALSE(resizable->nanogui::Widget::visible());
    EXPECT_FALSE(resizable->handle()->visible());
    EXPECT_EQ(resizable->component(), nullptr);
    // With no component bound there is nothing to place, and resizeAuto returns false.
    EXPECT_FALSE(resizable->resizeAuto());
}

TEST_F(NanoguiBlueprintTest, PlacesComponentsFromTheirTexts)
{
    struct Case {
        std::string x, y, width, height, minWidth, minHeight;
        int extraW, extraH;
        nanogui::Vector2i position, size;
    };
    // On an 800 by 600 screen: "30%" is 240, and "-0px" with text width 100 is 800 - 100 = 700
    // before the 150px minimum widens it. Extra width and height are added to the size only, so a
    // height text of 136 with -86 extra is placed at 600 - 136 and drawn 50 high. For "-10%" with
    // an empty height, y is 600 - (-1) - 60 = 541.
    const std::vector<Case> cases{
        // A far-edge position uses the text's width, before the minimum: the
        // component runs 50 pixels past the right edge.
        {"-0px", "10px", "100px", "20px", "150px", "", 0, 0, {700, 10}, {150, 20}},
        {"0%", "-0%", "100%", "136px", "", "", 0, 0, {0, kHeight - 136}, {kWidth, 136}},
        {"0%", "-0%", "100%", "136px", "", "", 4, -86, {0, kHeight - 136}, {kWidth + 4, 50}},
        {"30%", "10px", "406px", "24px", "406px", "24px", 0, 0, {240, 10}, {406, 24}},
        {"0%", "50%", "120px", "318px", "120px", "318px", 0, 0, {0, 300}, {120, 318}},
        // An empty height is -1 where the far-edge position uses it.
        {"50% - 20px", "-10%", "10%", "", "", "30px", 0, 0, {380, 541}, {80, 30}},
        // Texts beyond any screen (a state file may hold anything): the size
        // is at most the screen's, the top-left corner on the screen.
        {"2147483647px", "-2147483648px", "2147483647px", "100%", "", "", 4, 86, {kWidth - 1, 0},
         {kWidth + 4, kHeight + 86}},
        {"-10px", "300%", "50% + 2147483647px", "-2147483648px", "", "30px", 0, 0, {0, kHeight - 1},
         {kWidth, 30}},
    };
    for (const auto& c : cases) {
        component = new SampleComponent(screen.get());
        component->extraW = c.extraW;
        component->extraH = c.extraH;
        auto* blueprint = dynamic_cast<NanoguiBlueprint*>(factory.create(true, true));
        // Here the minimum is set before the texts; both come before setComponent, which is what
        // places the component.
        blueprint->setMinSize(c.minWidth, c.minHeight);
        blueprint->setGeometry(c.x, c.y, c.width, c.height);
        ASSERT_TRUE(blueprint->setComponent(component));
        std::string what = c.x + " " + c.y + " " + c.width + " " + c.height;
        EXPECT_EQ(component->position(), c.position) << what;
        EXPECT_EQ(component->fixedSize(), c.size) << what;
        // size() matching fixedSize() shows the screen was laid out after the component was bound.
        EXPECT_EQ(component->size(), c.size) << what << ": the screen was laid out again";
        EXPECT_EQ(blueprint->position(), c.position) << what;
        EXPECT_EQ(blueprint->size(), c.size) << what;
        // The handle sits inside the frame's bottom right corner: position plus size minus its 20
        // by 20.
        EXPECT_EQ(blueprint->handle()->position(), c.position + c.size - nanogui::Vector2i(20, 20)) << what;
    }
}

TEST_F(NanoguiBlueprintTest, GeometryIsKeptAsWrittenAndAppliedOnceBound)
{
    auto* blueprint = dynamic_cast<NanoguiBlueprint*>(factory.create(true, true));
    // Read from a state file before its component exists: kept for later.
    EXPECT_TRUE(blueprint->setGeometry("12px", "-0%", "25%", "abc"));
    std::string x, y, width, height;
    blueprint->getGeometry(x, y, width, height);
    EXPECT_EQ(x + "|" + y + "|" + width + "|" + height, "12px|-0%|25%|abc");

    component = new SampleComponent(screen.get());
    component->setVisible(false);
    EXPECT_TRUE(blueprint->setComponent(component));
    EXPECT_EQ(blueprint->component(), component);
    EXPECT_TRUE(component->visible()) << "a bound component shows unless live edit is on";
    // "abc" is unsupported: -1 enters the arithmetic as it is, and the
    // position it gives, below the screen, is brought back onto it.
    EXPECT_EQ(component->fixedSize(), nanogui::Vector2i(200, -1));
    EXPECT_EQ(component->position(), nanogui::Vector2i(12, kHeight - 1));

    component->setFixedSize(1, 1);
    // Binding the same component again returns false and leaves its size alone.
    EXPECT_FALSE(blueprint->setComponent(component));
    EXPECT_EQ(component->fixedSize(), nanogui::Vector2i(1, 1)) << "the same component is not placed again";
}

TEST_F(NanoguiBlueprintTest, ShowingTheFrameHidesTheComponentAndGivesItBackAsItWas)
{
    auto* blueprint = place("10px", "10px", "200px", "100px");
    blueprint->showFrame(false);
    EXPECT_TRUE(component->visible());
    blueprint->showFrame(true);
    EXPECT_FALSE(component->visible());
    EXPECT_TRUE(blueprint->nanogui::Widget::visible());
    EXPECT_TRUE(blueprint->handle()->visible());
    blueprint->showFrame(false);
    EXPECT_TRUE(component->visible());
    EXPECT_FALSE(blueprint->handle()->visible());

    // A hidden component stays hidden after editing.
    component->setVisible(false);
    blueprint->showFrame(true);
    blueprint->showFrame(false);
    EXPECT_FALSE(component->visible());

    // One bound while live edit is on stays behind its frame.
    auto* other = dynamic_cast<NanoguiBlueprint*>(factory.create(false, true));
    other->liveEdit = true;
    auto* hidden = new SampleComponent(screen.get());
    other->setComponent(hidden);
    EXPECT_FALSE(hidden->visible());
}

TEST_F(NanoguiBlueprintTest, FrameDragStopsAtTheScreenEdges)
{
    auto* blueprint = place("300px", "200px", "200px", "100px");
    startEditing(blueprint);
    nanogui::Vector2i from = centre(blueprint);
    below.seen.clear();
    // The frame at (300, 200), 200 by 100, is dragged 500 left and 400 up; it stops at (0, 0),
    // with the handle at (0 + 200 - 20, 0 + 100 - 20) = (180, 80).
    drag(from.x(), from.y(), from.x() - 500, from.y() - 400);
    EXPECT_EQ(blueprint->position(), nanogui::Vector2i(0, 0));
    EXPECT_TRUE(blueprint->modified);
    EXPECT_EQ(blueprint->handle()->position(), nanogui::Vector2i(180, 80));
    // The fixture's below widget records nothing, so the drag was taken by the frame alone.
    EXPECT_TRUE(below.seen.empty()) << "the globe saw " << below.seen.front();
    // The component waits for the end of live edit.
    EXPECT_EQ(component->position(), nanogui::Vector2i(300, 200));

    from = centre(blueprint);
    drag(from.x(), from.y(), from.x() + 2000, from.y() + 2000);
    // The far stop is the screen size less the frame size: (800 - 200, 600 - 100).
    EXPECT_EQ(blueprint->position(), nanogui::Vector2i(kWidth - 200, kHeight - 100));
}

TEST_F(NanoguiBlueprintTest, FrameIsNotDraggedWithoutLeftButtonMovableAndLiveEdit)
{
    struct Case {
        const char* what;
        bool movable;
        bool liveEdit;
        int button;
    };
    // Each case drops one of the three conditions a move needs: left button, movable, live edit.
    const Case cases[] = {
        {"right button", true, true, GLFW_MOUSE_BUTTON_RIGHT},
        {"fixed position", false, true, GLFW_MOUSE_BUTTON_LEFT},
        {"live edit off", true, false, GLFW_MOUSE_BUTTON_LEFT},
    };
    for (const auto& c : cases) {
        auto* blueprint = place("300px", "200px", "200px", "100px", "", "", true, c.movable);
        blueprint->showFrame(true);
        blueprint->liveEdit = c.liveEdit;
        frame();
        nanogui::Vector2i from = centre(blueprint);
        drag(from.x(), from.y(), from.x() + 50, from.y() + 50, c.button);
        EXPECT_EQ(blueprint->position(), nanogui::Vector2i(300, 200)) << c.what;
        EXPECT_FALSE(blueprint->modified) << c.what;
        // nanogui passes buttons as a mask, 1 for left and 2 for right; the frame must refuse the
        // drag by returning false.
        EXPECT_FALSE(blueprint->mouseDragEvent({0, 0}, {5, 5}, c.button == GLFW_MOUSE_BUTTON_LEFT ? 1 : 2, 0))
            << c.what;
        blueprint->showFrame(false);
    }
}

TEST_F(NanoguiBlueprintTest, HandleResizesWithinTheScreenAndTheMinimum)
{
    // Minimum 150px wide and 10% of 600, that is 60, high.
    auto* blueprint = place("100px", "100px", "300px", "200px", "150px", "10%");
    startEditing(blueprint);
    NanoguiResizeHandle* handle = blueprint->handle();
    ASSERT_EQ(handle->target(), blueprint);

    nanogui::Vector2i from = centre(handle);
    // From 300 by 200, a drag of 100 and 50 gives 400 by 250.
    drag(from.x(), from.y(), from.x() + 100, from.y() + 50);
    EXPECT_EQ(blueprint->size(), nanogui::Vector2i(400, 250));
    EXPECT_TRUE(blueprint->modified);
    EXPECT_EQ(handle->position(), blueprint->position() + blueprint->size() - nanogui::Vector2i(20, 20));

    // The handle follows the cursor in steps of at most 8 pixels, and stops
    // with the step that would take the cursor past a bound.
    constexpr int kStep = 8;
    auto dragTo = [&](int x, int y) {
        nanogui::Vector2i start = centre(handle);
        // One step per 8 pixels of the longer axis, plus one: 610 pixels across gives 610 / 8 + 1
        // = 77 steps.
        int steps = std::max(std::abs(x - start.x()), std::abs(y - start.y())) / kStep + 1;
        drag(start.x(), start.y(), x, y, GLFW_MOUSE_BUTTON_LEFT, steps);
    };

    // Past the screen's far edges.
    dragTo(kWidth + 300, kHeight + 300);
    // The frame starts at 100 on each axis, so the screen leaves it at most 800 - 100 wide and 600
    // - 100 high.
    EXPECT_LE(blueprint->size().x(), kWidth - 100);
    EXPECT_LE(blueprint->size().y(), kHeight - 100);
    EXPECT_GE(blueprint->size().x(), kWidth - 100 - 20 - kStep);
    EXPECT_GE(blueprint->size().y(), kHeight - 100 - 20 - kStep);

    // Back past the minimum: 150 pixels wide, 10% of 600 high.
    dragTo(0, 0);
    EXPECT_GE(blueprint->size().x(), 150);
    EXPECT_GE(blueprint->size().y(), 60);
    EXPECT_LE(blueprint->size().x(), 150 + 10 + kStep);
    EXPECT_LE(blueprint->size().y(), 60 + 10 + kStep);
}

TEST_F(NanoguiBlueprintTest, HandleWithoutTargetOrLeftButtonChangesNothingButTakesTheEvent)
{
    auto* blueprint = dynamic_cast<NanoguiBlueprint*>(factory.create(true, true));
    NanoguiResizeHandle* handle = blueprint->handle();
    // A handle whose frame has no component still takes the event (true) but stays at (0, 0).
    EXPECT_TRUE(handle->mouseDragEvent({50, 50}, {10, 10}, 1, 0));
    EXPECT_EQ(handle->position(), nanogui::Vector2i(0, 0));

    auto* placed = place("100px", "100px", "300px", "200px");
    // Mask 2 is the right button: taken, with no resize.
    EXPECT_TRUE(placed->handle()->mouseDragEvent({390, 290}, {10, 10}, 2, 0));
    EXPECT_EQ(placed->size(), nanogui::Vector2i(300, 200));
}

TEST_F(NanoguiBlueprintTest, HandleRecordsNoChangeOutsideLiveEdit)
{
    auto* blueprint = place("100px", "100px", "300px", "200px");
    // Outside live edit the handle still resizes, 300 to 310, but does not set modified.
    EXPECT_TRUE(blueprint->handle()->mouseDragEvent({390, 290}, {10, 0}, 1, 0));
    EXPECT_EQ(blueprint->size(), nanogui::Vector2i(310, 200));
    EXPECT_FALSE(blueprint->modified);
}

} // namespace
