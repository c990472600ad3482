/*
 * Checks a number label that gives scrolls to a callback once one is set, and that draws a
 * yellowish outline only while the pointer is over it.
 */
#include "WidgetFixture.h"

#include "ui/widgets/NanoguiNumLabel.h"

#include <vector>

namespace WidgetTests {
namespace {

using Vorlanex::NanoguiNumLabel;

class NanoguiNumLabelTest : public WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        label = new NanoguiNumLabel(screen.get());
        label->setCaption("12.50");
        label->setPosition({100, 100});
        label->setSize({60, 20});
    }

    NanoguiNumLabel* label = nullptr;
};

TEST_F(NanoguiNumLabelTest, HandsTheScrollToItsCallback)
{
    // Without a scroll callback, the scroll is passed on to what lies beneath.
    scrollAt(120, 110, true);
    EXPECT_TRUE(passedBelow("scroll 1 0"));

    std::vector<float> scrolled;
    label->setScrollCallback([&](const nanogui::Vector2f& rel) { scrolled.push_back(rel.y()); });
    below.seen.clear();
    scroll(true);
    scroll(false);
    EXPECT_EQ(scrolled, (std::vector<float>{1.f, -1.f}));
    EXPECT_TRUE(below.seen.empty());

    // Taken even when the callback does nothing with it.
    label->setScrollCallback([](const nanogui::Vector2f&) {});
    scroll(true);
    EXPECT_TRUE(below.seen.empty());
}

TEST_F(NanoguiNumLabelTest, OutlinedWhileThePointerIsOverIt)
{
    // More than 30 yellowish pixels in the label's box count as the outline.
    auto outlined = [&] { return shot().countIf(100, 100, 60, 20, yellowish) > 30; };
    EXPECT_FALSE(outlined());
    pointAt(120, 110);
    EXPECT_TRUE(outlined());
    pointAt(300, 300);
    EXPECT_FALSE(outlined());
}

} // namespace
} // namespace WidgetTests
