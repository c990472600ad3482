/*
 * Tests the strip of twelve month buttons as the timeline builds it. SetUp adds one button per
 * month with initMonth, in order from 1 to 12, places the strip at y 200 and records each month a
 * click reports. Tests set a fixed width, which sizes the buttons and may shorten every caption.
 * For the colour checks they fill unionCoverage and intersectionCoverage, choose year and call
 * refresh before drawing.
 */
#include "CoveragePixels.h"

#include "ui/views/NanoguiMonthsList.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/layout.h>

#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::NanoguiMonthsList;
using WidgetTests::near;

// English month names in order; month m uses kNames[m - 1].
const char* const kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

// The list as the timeline builds it, across the window at y = 200.
class NanoguiMonthsListTest : public WidgetTests::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        list = new NanoguiMonthsList(screen.get());
        for (uint8_t month = 1; month <= 12; ++month)
            list->initMonth(kNames[month - 1], month);
        list->setPosition({0, 200});
        list->monthCallback = [this](uint8_t month) { clicked.push_back(month); };
    }

    // Assumes the strip's layout is a BoxLayout, whose spacing goes between the buttons.
    int spacing() const { return static_cast<nanogui::BoxLayout*>(list->layout())->spacing(); }

    NanoguiMonthsList* list = nullptr;
    std::vector<int> clicked;
};

TEST_F(NanoguiMonthsListTest, ButtonsShareTheWidth)
{
    list->setFixedWidth(680);
    // With 680 pixels, twelve buttons of 54 and eleven gaps of 2 take 670, and the rest is left to
    // the margins and rounding.
    EXPECT_EQ(list->button(1)->fixedWidth(), 54);
    EXPECT_EQ(list->button(12)->fixedWidth(), 54);
    EXPECT_EQ(spacing(), 2);
    // A width of 0 is stored but does not resize the buttons, which keep 54.
    list->setFixedWidth(0); // stored, the buttons stay
    EXPECT_EQ(list->fixedWidth(), 0);
    EXPECT_EQ(list->button(6)->fixedWidth(), 54);
    list->setFixedWidth(10); // narrower than the margins: empty buttons, nothing fails
    // A width too small for the margins gives buttons of width 0 instead of a negative width.
    EXPECT_EQ(list->button(6)->fixedWidth(), 0);
}

TEST_F(NanoguiMonthsListTest, CaptionsShowWhichMonthsOfTheYearHoldData)
{
    list->setFixedWidth(800);
    // February and March 2016 and September 2017 are in the union, and only March 2016 in the
    // intersection.
    list->unionCoverage.markDay(2016, 2, 1);
    list->unionCoverage.markDay(2016, 3, 1);
    list->unionCoverage.markDay(2017, 9, 1);
    list->intersectionCoverage.markDay(2016, 3, 1);
    list->year = 2016;
    list->refresh();
    layout();
    // Keeps the pointer well below the strip, which sits at y 200, so no button is hovered when
    // the frame is captured.
    pointAt(700, 500);
    Shot frame = shot();
    for (uint8_t m = 1; m <= 12; ++m) {
        // For 2016: February has some data, March has data in every source, and every other month
        // has none.
        const Rgb expected = m == 2 ? kSomeData : m == 3 ? kAllDataCaption : kNoData;
        EXPECT_TRUE(near(captionColour(frame, list->button(m)), expected, 12)) << kNames[m - 1];
    }

    // For 2017 only September is in the union, and nothing is in the intersection, so September
    // shows some data and March none.
    list->year = 2017;
    list->refresh();
    frame = shot();
    EXPECT_TRUE(near(captionColour(frame, list->button(9)), kSomeData, 12));
    EXPECT_TRUE(near(captionColour(frame, list->button(3)), kNoData, 12));
}

TEST_F(NanoguiMonthsListTest, CaptionsAreShortenedTogetherWhereAFullNameWouldBeCut)
{
    // The timeline's width in an 800 and a 1280 pixel window, and back.
    const struct {
        int width;
        const char* september;
        const char* may;
    } cases[] = {{800, "Sep", "May"}, {1280, "September", "May"}, {800, "Sep", "May"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        list->setFixedWidth(c.width);
        layout();
        EXPECT_EQ(list->button(9)->caption(), c.september);
        EXPECT_EQ(list->button(5)->caption(), c.may);
        // January is shortened together with September: 3 letters when September reads Sep, its
        // full 7 otherwise.
        EXPECT_EQ(list->button(1)->caption().size(), std::string(c.september).size() == 3 ? 3u : 7u);
    }
}

TEST_F(NanoguiMonthsListTest, AClickReportsItsMonth)
{
    list->setFixedWidth(800);
    // Layout first, so the buttons have real positions for clickOn.
    layout();
    clickOn(list->button(3));
    clickOn(list->button(12));
    EXPECT_EQ(clicked, (std::vector<int>{3, 12}));
}

} // namespace
} // namespace ViewTests
