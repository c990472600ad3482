/*
 * Checks the row of 31 day buttons for one month: their widths, the bars marking the part of each
 * day the view window covers, disabled days past the month's end, and caption colours for data
 * coverage. The fixture places the list 800 pixels wide at y 200, showing month 3 of 2016 with 31
 * valid days, and records day clicks. showWindow sets the view bounds and calls refresh. Tests
 * then read each button's span values and check screenshots for red bar pixels or caption colours.
 */
#include "CoveragePixels.h"

#include "ui/views/NanoguiDaysList.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/layout.h>

#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::NanoguiDaysList;
using WidgetTests::near;

// Midnight at the start of day 10; multiples of kHour from it build the view windows below.
constexpr int64_t kMarch10 = 1457568000; // 2016-03-10 00:00:00 UTC
constexpr int64_t kHour = 3600;

// Red channel high and the others low: the bar pixels the drawing checks look for.
bool red(const Rgb& c)
{
    return c[0] > 120 && c[1] < 60 && c[2] < 60;
}

// The days of March 2016 across the window at y = 200, 23 pixels a day.
class NanoguiDaysListTest : public WidgetTests::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        list = new NanoguiDaysList(screen.get());
        list->setPosition({0, 200});
        list->setFixedWidth(800);
        list->year = 2016;
        list->month = 3;
        list->validDays = 31;
        list->dayCallback = [this](uint8_t day) { clicked.push_back(day); };
    }

    void showWindow(int64_t start, int64_t end)
    {
        list->viewStart = start;
        list->viewEnd = end;
        // refresh is called after both bounds are set, so the buttons see the whole window at
        // once.
        list->refresh();
    }

    NanoguiDaysList* list = nullptr;
    std::vector<int> clicked;
};

TEST_F(NanoguiDaysListTest, ButtonsShareTheWidth)
{
    list->setFixedWidth(680);
    // 680 = 31 buttons of 20 plus 30 gaps of 2.
    EXPECT_EQ(list->button(1)->fixedWidth(), 20);
    EXPECT_EQ(list->button(31)->fixedWidth(), 20);
    EXPECT_EQ(static_cast<nanogui::BoxLayout*>(list->layout())->spacing(), 2);
    // A width of 0 leaves the buttons at 20 rather than shrinking them.
    list->setFixedWidth(0);
    EXPECT_EQ(list->button(15)->fixedWidth(), 20);
    // Captions are two digits, zero-padded.
    EXPECT_EQ(list->button(7)->caption(), "07");
}

TEST_F(NanoguiDaysListTest, BarsShowWhichPartOfEachDayTheWindowCovers)
{
    struct Case {
        const char* window;
        int64_t start, end;
        std::vector<std::tuple<int, float, float>> bars; // day, start, length; no bar on other days
    };
    // Spans are fractions of a day. A window from 06:00 on day 10 to 18:00 on day 12 gives day 10
    // start 0.25 and length 0.75, day 11 whole, and day 12 start 0 and length 0.75.
    const Case cases[] = {
        {"10 06:00 to 12 18:00", kMarch10 + 6 * kHour, kMarch10 + 66 * kHour,
         {{10, 0.25f, 0.75f}, {11, 0.f, 1.f}, {12, 0.f, 0.75f}}},
        // Ending at midnight touches the next day with an empty bar.
        {"12 18:00 to 13 00:00", kMarch10 + 66 * kHour, kMarch10 + 72 * kHour, {{12, 0.75f, 0.25f}, {13, 0.f, 0.f}}},
        {"a week of February", kMarch10 - 30 * 24 * kHour, kMarch10 - 23 * 24 * kHour, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        showWindow(c.start, c.end);
        for (uint8_t day = 1; day <= 31; ++day) {
            // -1 marks no bar, for days the case does not list.
            float start = -1.f;
            float length = -1.f;
            for (const auto& [barDay, barStart, barLength] : c.bars)
                if (barDay == day) {
                    start = barStart;
                    length = barLength;
                }
            EXPECT_FLOAT_EQ(list->button(day)->spanStart(), start) << int(day);
            EXPECT_FLOAT_EQ(list->button(day)->spanWidth(), length) << int(day);
        }
    }

    // Drawn along the bottom and the top edge over the part covered.
    showWindow(kMarch10 + 6 * kHour, kMarch10 + 72 * kHour);
    // The window runs from 06:00 on day 10 to midnight starting day 13, so day 13 carries a
    // zero-length bar.
    layout();
    pointAt(700, 500);
    const Shot frame = shot();
    const auto* day10 = list->button(10);
    const nanogui::Vector2i at = day10->absolutePosition();
    const int w = day10->width();
    // On day 10, the bottom edge just after the quarter mark is red, the top edge near the right
    // end is red, and the bottom just before the quarter mark is not.
    EXPECT_TRUE(red(frame.at(at.x() + w / 4 + 2, at.y() + day10->height() - 2)));
    EXPECT_TRUE(red(frame.at(at.x() + w - 2, at.y())));
    EXPECT_FALSE(red(frame.at(at.x() + w / 4 - 2, at.y() + day10->height() - 2)));
    const auto* day13 = list->button(13);
    // A zero-length bar draws no red at all.
    EXPECT_EQ(frame.countIf(day13->absolutePosition().x(), day13->absolutePosition().y(), day13->width(),
                            day13->height(), red),
              0);
}

TEST_F(NanoguiDaysListTest, DaysPastTheMonthAreDisabledAndCarryNoBar)
{
    list->month = 2;
    list->validDays = 29;
    // 26 February to 2 March: days "30" and "31" of February would be in March.
    showWindow(kMarch10 - 13 * 24 * kHour, kMarch10 - 8 * 24 * kHour);
    layout();
    EXPECT_TRUE(list->button(29)->enabled());
    EXPECT_FLOAT_EQ(list->button(29)->spanWidth(), 1.f);
    for (uint8_t day : {30, 31}) {
        EXPECT_FALSE(list->button(day)->enabled());
        // Disabled days keep the no-bar value, a negative span start.
        EXPECT_LT(list->button(day)->spanStart(), 0.f);
    }
    pointAt(700, 500);
    const Shot frame = shot();
    EXPECT_TRUE(near(captionColour(frame, list->button(30)), {0, 0, 0}, 3)) << "no caption on a disabled day";

    // A click on a disabled day must not reach dayCallback; only 29 is recorded.
    clickOn(list->button(30));
    clickOn(list->button(29));
    EXPECT_EQ(clicked, std::vector<int>{29});
}

TEST_F(NanoguiDaysListTest, CaptionsShowWhichDaysHoldData)
{
    list->unionCoverage.markDay(2016, 3, 3);
    list->unionCoverage.markDay(2016, 3, 5);
    // A mark in month 4 must not colour day 7 of this month.
    list->unionCoverage.markDay(2016, 4, 7);
    list->intersectionCoverage.markDay(2016, 3, 5);
    list->refresh();
    layout();
    pointAt(700, 500);
    const Shot frame = shot();
    for (uint8_t day = 1; day <= 31; ++day) {
        // Day 3 is in the union only, day 5 is in both, and every other day is in neither.
        const Rgb expected = day == 3 ? kSomeData : day == 5 ? kAllDataCaption : kNoData;
        EXPECT_TRUE(near(captionColour(frame, list->button(day)), expected, 12)) << int(day);
        // textColor must agree exactly with the drawn colour, at full alpha.
        EXPECT_EQ(list->textColor(day), nanogui::Color(expected[0], expected[1], expected[2], 255));
    }
}

} // namespace
} // namespace ViewTests
