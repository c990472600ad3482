/*
 * Tests NanoguiComponent through SampleComponent: its setters return whether the value changed,
 * the resize callback fires only on a real change and only after the new size is stored, and the
 * first callback installed is the one kept. requestLayout returns true only when it newly
 * schedules a layout; a frame runs one pending layout, counted by layouts.
 */
#include "SampleComponent.h"
#include "UIFixture.h"

#include <vector>

using UITestSupport::SampleComponent;

namespace {

class NanoguiComponentTest : public UITestSupport::UIFixture {
protected:
    void SetUp() override
    {
        UIFixture::SetUp();
        if (HasFatalFailure())
            return;
        component = new SampleComponent(screen.get());
    }

    SampleComponent* component = nullptr;
};

TEST_F(NanoguiComponentTest, ResizeCallbackFiresOnChangesOnlyAfterTheSizeIsStored)
{
    std::vector<std::pair<int, int>> reported;
    ASSERT_TRUE(component->setResizeCallback([&](Vorlanex::IComponent* c) {
        EXPECT_EQ(c, component);
        // Reading the size inside the callback shows it was stored before the call.
        reported.emplace_back(c->fixedWidth(), c->fixedHeight());
    }));
    EXPECT_TRUE(component->setFixedSize(300, 120));
    // The same size again returns false and fires nothing.
    EXPECT_FALSE(component->setFixedSize(300, 120));
    EXPECT_TRUE(component->setFixedSize(300, 121));
    EXPECT_EQ(reported, (std::vector<std::pair<int, int>>{{300, 120}, {300, 121}}));

    // The first installer keeps it.
    int second = 0;
    // A second callback is refused: returns false and is never called.
    EXPECT_FALSE(component->setResizeCallback([&](Vorlanex::IComponent*) { ++second; }));
    component->setFixedSize(10, 10);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(reported.size(), 3u);
}

TEST_F(NanoguiComponentTest, WithoutCallbackSizeAndPositionAreStored)
{
    EXPECT_TRUE(component->setFixedSize(40, 50));
    EXPECT_EQ(component->fixedWidth(), 40);
    EXPECT_EQ(component->fixedHeight(), 50);
    EXPECT_EQ(component->fixedSize(), nanogui::Vector2i(40, 50));
    EXPECT_TRUE(component->setPosition(7, 9));
    EXPECT_EQ(component->position(), nanogui::Vector2i(7, 9));
}

TEST_F(NanoguiComponentTest, RequestLayoutReportsWhetherOneWasPending)
{
    // Construction leaves a layout pending, so this request adds nothing and returns false.
    EXPECT_FALSE(component->requestLayout()) << "a layout is pending from construction";
    frame();
    EXPECT_EQ(component->layouts, 1);
    EXPECT_TRUE(component->requestLayout());
    EXPECT_FALSE(component->requestLayout());
    frame();
    frame();
    // Two frames after one request run one more layout, two in all.
    EXPECT_EQ(component->layouts, 2);
}

TEST_F(NanoguiComponentTest, VisibilityAndNameReportChanges)
{
    EXPECT_TRUE(component->visible());
    EXPECT_FALSE(component->setVisible(true));
    EXPECT_TRUE(component->setVisible(false));
    // The base widget's own flag is checked too, so the setter reaches nanogui's visibility.
    EXPECT_FALSE(component->nanogui::Widget::visible());
    EXPECT_FALSE(component->setVisible(false));

    EXPECT_TRUE(component->name().empty());
    EXPECT_TRUE(component->setName("Timeline"));
    EXPECT_FALSE(component->setName("Timeline"));
    EXPECT_EQ(component->name(), "Timeline");
    // Qualified calls skip any SampleComponent override and read the base defaults: movable,
    // resizable and no extra size.
    Vorlanex::NanoguiComponent& base = *component;
    EXPECT_TRUE(base.NanoguiComponent::isMovable());
    EXPECT_TRUE(base.NanoguiComponent::isResizable());
    EXPECT_EQ(base.NanoguiComponent::extraWidth(), 0);
    EXPECT_EQ(base.NanoguiComponent::extraHeight(), 0);
}

} // namespace
