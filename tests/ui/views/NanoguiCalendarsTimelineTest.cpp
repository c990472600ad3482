/*
 * Tests the calendars timeline strip: how its width sets the number of year calendars and their
 * spacing, how adaptYear moves a centre year so the whole strip stays within the year bounds, how
 * the arrows step by a whole strip, when the current year's visibility is reported, how coverage
 * colours years and months, and which year or month a click reports. The fixture places one strip
 * at y = 100 and records each callback's arguments in vectors, with months stored as year * 100 +
 * month.
 */
#include "CoveragePixels.h"

#include "ui/views/NanoguiCalendar.h"
#include "ui/views/NanoguiCalendarsTimeline.h"
#include "ui/widgets/NanoguiFlatButton.h"

#include <nanogui/button.h>
#include <nanogui/layout.h>

#include <vector>

namespace ViewTests {
namespace {

using Vorlanex::NanoguiCalendarsTimeline;
using WidgetTests::near;

// A strip across the top of the window, at y = 100, recording what it reports.
class NanoguiCalendarsTimelineTest : public WidgetTests::WidgetFixture {
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        if (HasFatalFailure())
            return;
        strip = new NanoguiCalendarsTimeline(screen.get());
        strip->setPosition({0, 100});
        // The callbacks are set before any fit, so every report from the first layout on is
        // recorded.
        strip->yearCallback = [this](uint16_t year) { years.push_back(year); };
        // For example year 1998 and month 12 are recorded as 199812.
        strip->monthCallback = [this](uint16_t year, uint8_t month) { months.push_back(year * 100 + month); };
        strip->visibilityCallback = [this](bool visible) { visibility.push_back(visible); };
    }

    void fit(int width)
    {
        strip->setFixedWidth(width);
        // The number of calendars is recomputed at layout from the fixed width just set.
        layout();
    }

    // The years of the calendars shown, left to right.
    std::vector<int> shownYears() const
    {
        std::vector<int> shown;
        // Hidden calendars kept in the pool are skipped, so only the shown years are returned.
        for (auto* calendar : strip->calendars())
            if (calendar->visible())
                shown.push_back(calendar->year());
        return shown;
    }

    int containerSpacing() const
    {
        return static_cast<nanogui::BoxLayout*>(strip->container()->layout())->spacing();
    }

    NanoguiCalendarsTimeline* strip = nullptr;
    std::vector<int> years;
    std::vector<int> months;
    std::vector<bool> visibility;
};

TEST_F(NanoguiCalendarsTimelineTest, WidthDecidesHowManyCalendarsSpreadOverIt)
{
    EXPECT_EQ(strip->count(), 0u) << "no width, no calendar";
    struct Case {
        int width;
        uint64_t count;
        int spacing;
        std::vector<int> years;
    };
    // The centre stays 2000; a width of 58 or less leaves everything as it was.
    const Case cases[] = {{400, 4, 18, {1998, 1999, 2000, 2001}},
                          {300, 3, 13, {1999, 2000, 2001}},
                          {58, 3, 13, {1999, 2000, 2001}}};
    // The cases run in order on one strip, so the 58 case checks that a too-narrow width keeps the
    // three calendars left by the 300 case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        fit(c.width);
        EXPECT_EQ(strip->count(), c.count);
        EXPECT_EQ(containerSpacing(), c.spacing);
        EXPECT_EQ(shownYears(), c.years);
    }
    // The pool only grows; the calendars fill the strip between its arrows.
    EXPECT_EQ(strip->calendars().size(), 4u);
    // The fourth calendar, made for the 400 case, stays in the pool but hidden after the strip
    // shrinks.
    EXPECT_FALSE(strip->calendars()[3]->visible());
    fit(400);
    const auto* last = strip->calendars()[3];
    // At width 400 the last calendar ends 3 pixels left of the right arrow, within 2 pixels.
    EXPECT_NEAR(last->absolutePosition().x() + last->width(), strip->rightButton()->absolutePosition().x() - 3, 2);
    // The strip sits at x = 0, so its first calendar starts 29 pixels from the window's left edge.
    EXPECT_EQ(strip->calendars()[0]->absolutePosition().x(), 25 + 3 + 1);
}

// A plain test: adaptYear is static and needs no window.
TEST(NanoguiCalendarsTimeline, AdaptYearKeepsTheWholeStripInsideTheBounds)
{
    struct Case {
        uint16_t minYear, maxYear;
        uint64_t count;
        uint16_t year, expected;
    };
    // Traced: bounds 1970 to 9999 with 5 calendars turn 1969 into 1972 (1970 to 1974) and 9999
    // into 9997 (9995 to 9999); with 4 calendars, which show two years before the centre and one
    // after, 1970 becomes 1972 (1970 to 1973) and 9999 becomes 9998; bounds 2000 to 2002 with 5
    // give 2000; a count of 0 clamps 2040 to 2030.
    const Case cases[] = {{1970, 9999, 5, 1969, 1972}, {1970, 9999, 5, 9999, 9997}, {1970, 9999, 4, 1970, 1972},
                          {2000, 2002, 5, 2001, 2000}, {1970, 9999, 4, 2001, 2001}, {1970, 9999, 4, 9999, 9998},
                          {2020, 2030, 0, 2040, 2030}};
    for (const Case& c : cases)
        EXPECT_EQ(NanoguiCalendarsTimeline::adaptYear(c.minYear, c.maxYear, c.count, c.year), c.expected)
            << c.minYear << " " << c.maxYear << " " << c.count << " " << c.year;
}

TEST_F(NanoguiCalendarsTimelineTest, ArrowsScrollByAWholeStripWithinTheBounds)
{
    fit(450); // five calendars
    ASSERT_EQ(strip->count(), 5u);
    // Year 1971 cannot be the centre of five calendars above 1970, so the strip centres on 1972.
    strip->setCurrent(1971, 6, 1, false);
    EXPECT_EQ(strip->centreYear(), 1972);
    EXPECT_EQ(shownYears(), (std::vector<int>{1970, 1971, 1972, 1973, 1974}));
    // The reports from setCurrent and the layout are cleared, so only those caused by the arrows
    // are checked.
    visibility.clear();
    layout();
    // The strip already starts at the lower bound 1970, so the left arrow is disabled.
    EXPECT_FALSE(strip->leftButton()->enabled());
    EXPECT_TRUE(strip->rightButton()->enabled());

    clickOn(strip->leftButton()); // disabled: nothing moves
    EXPECT_EQ(strip->centreYear(), 1972);
    clickOn(strip->rightButton());
    // One click moves the centre by the count of calendars, five here.
    EXPECT_EQ(strip->centreYear(), 1977);
    EXPECT_EQ(shownYears(), (std::vector<int>{1975, 1976, 1977, 1978, 1979}));
    EXPECT_TRUE(strip->leftButton()->enabled());
    clickOn(strip->rightButton());
    EXPECT_EQ(strip->centreYear(), 1982);
    // The current year 1971 left the strip at the first right click; the second click, to 1982,
    // reports nothing more.
    EXPECT_EQ(visibility, std::vector<bool>{false}) << "the current year left once";
    clickOn(strip->leftButton());
    clickOn(strip->leftButton());
    EXPECT_EQ(strip->centreYear(), 1972);
    // Two left clicks bring back 1970 to 1974, where 1971 shows again, reported as true.
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));

    // At the upper bound the right arrow stops.
    strip->setYearBounds(1970, 1980);
    // With the upper bound 1980, the centre 1978 shows 1976 to 1980 and the right arrow is
    // disabled.
    strip->setCurrent(1980, 1, 1, false);
    EXPECT_EQ(strip->centreYear(), 1978);
    EXPECT_FALSE(strip->rightButton()->enabled());
}

TEST_F(NanoguiCalendarsTimelineTest, EvenStripMovesOnlyWhenTheYearIsPastTheHalfOrWhenForced)
{
    fit(400); // four calendars around 2000: 1998 to 2001
    strip->setCurrent(2000, 1, 1, false);
    visibility.clear();
    // 2002 is outside 1998 to 2001, yet without forcing the four-calendar strip keeps its centre
    // and only reports that the current year is hidden.
    strip->setCurrent(2002, 1, 1, false);
    EXPECT_EQ(strip->centreYear(), 2000);
    EXPECT_FALSE(strip->currentYearVisible());
    EXPECT_EQ(visibility, std::vector<bool>{false});
    // Forcing recentres on 2002, which shows 2000 to 2003 and reports the year visible again.
    strip->setCurrent(2002, 1, 1, true);
    EXPECT_EQ(strip->centreYear(), 2002);
    EXPECT_EQ(shownYears(), (std::vector<int>{2000, 2001, 2002, 2003}));
    EXPECT_EQ(visibility, (std::vector<bool>{false, true}));

    // A narrower strip that loses the current year says so too.
    strip->setCurrent(2003, 1, 1, false);
    fit(300);
    EXPECT_EQ(shownYears(), (std::vector<int>{2001, 2002, 2003}));
    // Two calendars around centre 2002 show 2001 and 2002, so the current year 2003 drops out and
    // false is reported.
    fit(230); // two calendars: 2001 and 2002
    EXPECT_EQ(visibility, (std::vector<bool>{false, true, false}));
}

TEST_F(NanoguiCalendarsTimelineTest, YearsAndMonthsAreColouredByTheDataTheyHold)
{
    fit(400); // 1998 to 2001
    // Union coverage marks days holding some data; the day also marked in the intersection
    // coverage below gives July 2001 the all-data month colour and the year 2001 the all-data
    // caption colour.
    strip->unionCoverage.markDay(2000, 2, 10);
    strip->unionCoverage.markDay(2001, 3, 1);
    strip->unionCoverage.markDay(2001, 7, 4);
    strip->intersectionCoverage.markDay(2001, 7, 4);
    strip->setCurrent(2000, 5, 1, false);
    // The strip is refreshed after the marks and current date change, so the colours drawn come
    // from them.
    strip->refresh();
    layout();
    // The pointer is moved away so no tooltip covers the buttons in the shot.
    pointAt(700, 500); // no tooltip over the strip
    const Shot frame = shot();

    struct Expected {
        int year;
        Rgb caption;
        std::vector<std::pair<int, Rgb>> months; // every other month is grey
        bool current;
    };
    const Expected expected[] = {{1998, kNoData, {}, false},
                                 {1999, kNoData, {}, false},
                                 {2000, kSomeData, {{2, kSomeData}}, true},
                                 {2001, kAllDataCaption, {{3, kSomeData}, {7, kAllDataMonth}}, false}};
    for (size_t i = 0; i < 4; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.year);
        const Vorlanex::NanoguiCalendar* calendar = strip->calendars()[i];
        ASSERT_EQ(calendar->year(), e.year);
        EXPECT_TRUE(near(captionColour(frame, calendar->yearButton()), e.caption, 12));
        for (uint8_t m = 1; m <= 12; ++m) {
            Rgb colour = kNoData;
            for (const auto& [month, given] : e.months)
                if (month == m)
                    colour = given;
            EXPECT_TRUE(near(centreColour(frame, calendar->monthButton(m)), colour)) << "month " << int(m);
        }
        // The current year's button alone is outlined in white.
        const auto* button = calendar->yearButton();
        const nanogui::Vector2i top = button->absolutePosition() + nanogui::Vector2i(button->width() / 2, 0);
        const Rgb edge = frame.at(top.x(), top.y());
        // A red channel above 60 at the middle of the year button's top edge means the white
        // outline is drawn.
        EXPECT_EQ(edge[0] > 60, e.current) << edge[0];
    }
}

TEST_F(NanoguiCalendarsTimelineTest, ClicksReportTheYearOrTheMonth)
{
    fit(400);
    strip->setCurrent(2000, 1, 1, false);
    layout();
    // After centring on 2000 the calendars are 1998 to 2001, so index 3 is 2001, index 2 is 2000
    // and index 0 is 1998.
    clickOn(strip->calendars()[3]->yearButton());
    clickOn(strip->calendars()[2]->monthButton(3));
    clickOn(strip->calendars()[0]->monthButton(12));
    EXPECT_EQ(years, std::vector<int>{2001});
    EXPECT_EQ(months, (std::vector<int>{200003, 199812}));
}

} // namespace
} // namespace ViewTests
